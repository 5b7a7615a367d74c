#include "input/controller_identity.h"

#include <SDL.h>
#include <xxhash.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include "input/players.h"
#include "input/profiles.h"
#include "model.h"

namespace kestroinput {

namespace {

using detail::model_mutex;

// Guarded by model_mutex.
struct Remembered {
    std::vector<RememberedController> list;
    std::unordered_map<std::uint64_t, int> by_hash;
    std::map<std::uint64_t, ControllerIdentity> deferred;
};

Remembered& remembered() {
    static Remembered r;
    return r;
}

void put_le32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

std::uint64_t controller_identity_hash(std::uint32_t vendor, std::uint32_t product, std::uint32_t version,
                                       std::uint32_t crc16) {
    unsigned char bytes[16];
    put_le32(bytes, vendor);
    put_le32(bytes + 4, product);
    put_le32(bytes + 8, version);
    put_le32(bytes + 12, crc16);
    return XXH3_64bits(bytes, sizeof bytes);
}

ControllerIdentity get_controller_identity(GameControllerHandle controller) {
    if (controller == nullptr) return {};
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    if (joystick == nullptr) return {};
    ControllerIdentity id;
    if (const char* serial = SDL_JoystickGetSerial(joystick)) id.serial = serial;
    Uint16 vendor = 0, product = 0, version = 0, crc16 = 0;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(joystick), &vendor, &product, &version, &crc16);
    id.vendor = vendor;
    id.product = product;
    id.version = version;
    id.crc16 = crc16;
    id.hash = controller_identity_hash(id.vendor, id.product, id.version, id.crc16);
    return id;
}

std::string make_device_profile_key(const ControllerIdentity& id) {
    return "SERIAL_" + id.serial + "_VID_" + std::to_string(id.vendor) + "_PID_" + std::to_string(id.product) + "_VERSION_" +
           std::to_string(id.version) + "_CRC16_" + std::to_string(id.crc16);
}

int get_device_profile(const ControllerIdentity& identity) {
    const std::string key = make_device_profile_key(identity);
    if (const int found = find_profile(key); found >= 0) return found;
    const auto kind = static_cast<std::int32_t>(DeviceKind::Controller);
    const int created = create_profile(key, "Controller", kind, false);
    clear_profile_bindings(created, kind);
    return created;
}

int find_remembered_controller(const ControllerIdentity& identity) {
    std::shared_lock lock(model_mutex());
    const auto it = remembered().by_hash.find(identity.hash);
    return it == remembered().by_hash.end() ? -1 : it->second;
}

int remember_controller(const ControllerIdentity& identity, int profile) {
    std::unique_lock lock(model_mutex());
    Remembered& r = remembered();
    if (const auto it = r.by_hash.find(identity.hash); it != r.by_hash.end()) {
        r.list[static_cast<std::size_t>(it->second)].profile = profile;
        return it->second;
    }
    const int entry = static_cast<int>(r.list.size());
    r.list.push_back({identity, profile});
    r.by_hash.emplace(identity.hash, entry);
    return entry;
}

int get_controller_profile_for_device(GameControllerHandle controller) {
    if (controller == nullptr) return -1;
    const ControllerIdentity identity = get_controller_identity(controller);
    if (identity.hash == 0) return -1;
    std::shared_lock lock(model_mutex());
    const auto it = remembered().by_hash.find(identity.hash);
    return it == remembered().by_hash.end() ? -1 : remembered().list[static_cast<std::size_t>(it->second)].profile;
}

void apply_deferred_controllers() {
    std::map<std::uint64_t, ControllerIdentity> waiting;
    {
        std::unique_lock lock(model_mutex());
        waiting.swap(remembered().deferred);
    }
    for (const auto& [hash, identity] : waiting) remember_controller(identity, get_device_profile(identity));
}

void note_controller_added(const ControllerIdentity& identity) {
    // SDL could not tell what this controller is: an empty identity would
    // merge every such controller into one profile.
    if (identity.hash == 0 || find_remembered_controller(identity) >= 0) return;
    if (is_single_player_only()) {
        std::unique_lock lock(model_mutex());
        remembered().deferred.emplace(identity.hash, identity);
        return;
    }
    remember_controller(identity, get_device_profile(identity));
}

std::vector<RememberedController> remembered_controllers() {
    std::shared_lock lock(model_mutex());
    return remembered().list;
}

std::vector<ControllerIdentity> deferred_controllers() {
    std::shared_lock lock(model_mutex());
    std::vector<ControllerIdentity> out;
    for (const auto& [hash, identity] : remembered().deferred) out.push_back(identity);
    return out;
}

}  // namespace kestroinput
