#include "texture_map.h"

namespace Vexa {

size_t TextureMap::HashBucket::operator()(uint64_t hash) const {
    uint64_t value = 0xCBF29CE484222325ull;
    for (int i = 0; i < 8; i++) {
        value ^= (hash >> (8 * i)) & 0xFF;
        value *= 0x100000001B3ull;
    }
    return static_cast<size_t>(value);
}

TextureMap::TextureMap() : replacementMap(std::make_unique<CountingReplacementReferences>()) {}

TextureMap::~TextureMap() {
    for (LoadedTexture* texture : textures) delete texture;
    for (LoadedTexture* texture : evictedTextures) delete texture;
}

void TextureMap::setBit(std::vector<uint32_t>& bits, uint32_t index, bool value) {
    const uint32_t bit = 1u << (index & 31);
    bits[index >> 5] = value ? (bits[index >> 5] | bit) : (bits[index >> 5] & ~bit);
}

uint32_t TextureMap::takeIndex() {
    if (!freeIndices.empty()) {
        const uint32_t index = freeIndices.back();
        freeIndices.pop_back();
        return index;
    }
    const uint32_t index = static_cast<uint32_t>(textures.size());
    textures.push_back(nullptr);
    textureSizes.push_back({});
    replacementTextures.push_back(nullptr);
    replacementSizes.push_back({});
    if ((index & 31) == 0) {
        halfShiftBits.push_back(0);
        countedUseBits.push_back(0);
    }
    replacementScales.push_back({});
    hashes.push_back(0);
    versions.push_back(0);
    creationFrames.push_back(0);
    accessIterators.push_back(accessList.end());
    return index;
}

void TextureMap::add(uint64_t hash, uint64_t creationFrame, LoadedTexture* texture) {
    // A second add would re-point the hash and leave the first index live but
    // unreachable and never evicted: the cached texture stays instead.
    if (indexByHash.count(hash) != 0) {
        evictedTextures.push_back(texture);
        return;
    }
    const uint32_t index = takeIndex();
    indexByHash[hash] = index;
    textures[index] = texture;
    textureSizes[index] = {static_cast<float>(texture->width), static_cast<float>(texture->height), 1.0f};
    replacementTextures[index] = nullptr;
    setBit(halfShiftBits, index, false);
    setBit(countedUseBits, index, false);
    replacementScales[index] = {};
    hashes[index] = hash;
    versions[index]++;
    creationFrames[index] = creationFrame;
    globalVersion++;
    accessIterators[index] = accessList.insert(accessList.begin(), {index, creationFrame});
}

void TextureMap::replace(uint64_t hash, LoadedTexture* replacement, bool halfShift, bool countedUse) {
    const auto found = indexByHash.find(hash);
    if (found == indexByHash.end()) return;
    const uint32_t index = found->second;
    if (replacementTextures[index] == replacement) {
        setBit(halfShiftBits, index, halfShift);
        return;
    }
    if (replacementTextures[index] != nullptr && hasBit(countedUseBits, index)) {
        replacementMap->releaseStreamedTexture(replacementTextures[index]);
    }
    replacementTextures[index] = replacement;
    setBit(halfShiftBits, index, halfShift);
    setBit(countedUseBits, index, countedUse);
    const LoadedTexture& cached = *textures[index];
    replacementScales[index] = {static_cast<float>(replacement->width) / static_cast<float>(cached.width),
                                static_cast<float>(replacement->height) / static_cast<float>(cached.height)};
    replacementSizes[index] = {static_cast<float>(replacement->width), static_cast<float>(replacement->height),
                               static_cast<float>(replacement->mipmaps)};
    versions[index]++;
    globalVersion++;
    if (countedUse) replacementMap->retainStreamedTexture(replacement);
}

bool TextureMap::use(uint64_t hash, uint64_t frame, UseResult& result) {
    result.scale = {};
    result.hasMipmaps = false;
    result.halfShift = false;
    const auto found = indexByHash.find(hash);
    if (found == indexByHash.end()) {
        result.index = 0;
        return false;
    }
    const uint32_t index = found->second;
    result.index = index;
    const LoadedTexture* replacement = replacementTextures[index];
    if (replacementsEnabled && replacement != nullptr) {
        result.hasReplacement = true;
        result.scale = replacementScales[index];
        result.size = replacementSizes[index];
        result.hasMipmaps = replacement->mipmaps >= 2;
        result.halfShift = hasBit(halfShiftBits, index);
    } else {
        result.hasReplacement = false;
        result.size = textureSizes[index];
    }
    if (accessIterators[index] != accessList.end()) accessList.erase(accessIterators[index]);
    accessIterators[index] = accessList.insert(accessList.begin(), {index, frame});
    return true;
}

bool TextureMap::evict(uint64_t frame, std::vector<uint64_t>& evicted) {
    evicted.clear();
    auto node = accessList.end();
    while (node != accessList.begin()) {
        --node;
        const uint32_t index = node->index;
        const uint64_t lastUse = node->frame;
        const uint64_t lifetime = lastUse - creationFrames[index];
        const uint64_t keepAlive = lifetime < 9 ? 8 : (lifetime >= 128 ? 128 : lifetime);
        if (frame - lastUse < keepAlive) {
            // Everything in front was used at least as recently.
            if (lastUse == frame) break;
            continue;
        }
        evictedTextures.push_back(textures[index]);
        textures[index] = nullptr;
        replacementScales[index] = {};
        const uint64_t hash = hashes[index];
        hashes[index] = 0;
        creationFrames[index] = 0;
        freeIndices.push_back(index);
        accessIterators[index] = accessList.end();
        indexByHash.erase(hash);
        evicted.push_back(hash);
        node = accessList.erase(node);
        if (hasBit(countedUseBits, index) && replacementTextures[index] != nullptr) {
            replacementMap->releaseStreamedTexture(replacementTextures[index]);
        }
        replacementTextures[index] = nullptr;
        setBit(halfShiftBits, index, false);
        setBit(countedUseBits, index, false);
    }
    return !evicted.empty();
}

}  // namespace Vexa
