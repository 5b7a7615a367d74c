#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gbi_catalog.h"

namespace Vexa {
namespace {

constexpr uint32_t kText = 0x1000;
constexpr uint32_t kData = 0x4000;

// Guest memory with a made-up microcode: text and data segments of pseudo-random words.
class Memory {
public:
    Memory() : bytes_(0x8000) {
        uint32_t x = 12345;
        for (size_t i = 0; i < bytes_.size(); i += 4) {
            x = x * 1664525u + 1013904223u;
            std::memcpy(&bytes_[i], &x, 4);
        }
    }
    RDRAM rdram() { return RDRAM(bytes_.data(), bytes_.size()); }
    uint64_t hash(uint32_t address, uint32_t size) const { return XXH3_64bits(&bytes_[address], size); }
    // Writes text in the console's byte order (guest byte i is host byte i ^ 3).
    void writeGuest(uint32_t address, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) bytes_[(address + i) ^ 3] = static_cast<uint8_t>(text[i]);
    }
    void writeWord(uint32_t address, uint32_t value) { std::memcpy(&bytes_[address], &value, 4); }

private:
    std::vector<uint8_t> bytes_;
};

int g_common = 0;
int g_family[12] = {};
void commonSetup(GBI& gbi) {
    ++g_common;
    gbi.handlers[0xB8] = [](InterpreterState*, const uint32_t*& command) { command = nullptr; };
}
template <int F>
void familySetup(GBI& gbi) {
    ++g_family[F];
    gbi.constants[1] = F;
}
std::array<GBIFamilySetup, 12> setups() {
    return {nullptr,        nullptr,        familySetup<2>, familySetup<3>, familySetup<4>,  familySetup<5>,
            familySetup<6>, familySetup<7>, familySetup<8>, familySetup<9>, familySetup<10>, familySetup<11>};
}

class Catalog : public testing::Test {
protected:
    void SetUp() override {
        g_common = 0;
        std::fill(std::begin(g_family), std::end(g_family), 0);
    }
    GBI* detect(const MicrocodeDatabase& db, uint32_t text = kText, uint32_t data = kData, std::string* errors = nullptr) {
        GBICatalog catalog(db, commonSetup, setups());
        testing::internal::CaptureStderr();
        GBI* gbi = catalog.detect(memory_.rdram(), text, data);
        const std::string printed = testing::internal::GetCapturedStderr();
        if (errors != nullptr) *errors = printed;
        return gbi == nullptr ? nullptr : &(last_ = *gbi);
    }
    Memory memory_;
    GBI last_;
};

TEST_F(Catalog, LaterSizesOverridePrefixMatches) {
    const MicrocodeDescriptor small{"small", 2, false, false, false, false, false};
    const MicrocodeDescriptor large{"large", 6, false, true, false, false, false};
    MicrocodeDatabase db;
    // Declared large first: the sort by size puts the prefix row ahead.
    db.text = {{0x40, memory_.hash(kText, 0x40), {&large}}, {0x10, memory_.hash(kText, 0x10), {&small}}};
    db.data = {{0x20, memory_.hash(kData, 0x20), {&small, &large}}};
    db.sortBySize();
    GBI* gbi = detect(db);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->family, 6u);
    EXPECT_TRUE(gbi->noN);
    EXPECT_EQ(gbi->constant(1), 6u);
    EXPECT_EQ(g_common, 1);
    EXPECT_EQ(g_family[6], 1);
    EXPECT_EQ(g_family[2], 0);
}

TEST_F(Catalog, SharedTextEntryIsToldApartByTheData) {
    const MicrocodeDescriptor a{"F3DEX 0.96", 6, false, false, false, false, false};
    const MicrocodeDescriptor b{"F3DEX 1.00", 7, false, false, true, false, false};
    for (int pick = 0; pick < 2; ++pick) {
        MicrocodeDatabase db;
        db.text = {{0x100, memory_.hash(kText, 0x100), {&a, &b}}};
        db.data = {{0x80, pick == 0 ? memory_.hash(kData, 0x80) : 1, {&a}},
                   {0x80, pick == 1 ? memory_.hash(kData, 0x80) : 1, {&b}}};
        db.sortBySize();
        GBI* gbi = detect(db);
        ASSERT_NE(gbi, nullptr) << pick;
        EXPECT_EQ(gbi->family, pick == 0 ? 6u : 7u);
        EXPECT_EQ(gbi->rej, pick == 1);
    }
}

TEST_F(Catalog, FamilyZeroGetsTheCommonSetUpAtEveryRecognition) {
    const MicrocodeDescriptor none{"2.0D, 04-01-96 (F3D.NoN SDK Unknown)", 0, false, true, false, false, false};
    MicrocodeDatabase db;
    db.text = {{0x100, memory_.hash(kText, 0x100), {&none}}};
    db.data = {{0x100, memory_.hash(kData, 0x100), {&none}}};
    GBICatalog catalog(db, commonSetup, setups());
    for (int i = 0; i < 2; ++i) {
        GBI* gbi = catalog.detect(memory_.rdram(), kText, kData);
        ASSERT_NE(gbi, nullptr);
        EXPECT_EQ(gbi->family, 0u);
        EXPECT_NE(gbi->handlers[0xB8], nullptr);
    }
    EXPECT_EQ(g_common, 2);
    EXPECT_EQ(std::count(std::begin(g_family), std::end(g_family), 0), 12);
}

TEST_F(Catalog, FamiliesAreSetUpOnceAndFlagsFollowEachBuild) {
    const MicrocodeDescriptor plain{"F3DEX2.fifo 2.08", 7, false, false, false, false, false};
    const MicrocodeDescriptor h{"F3DEX2.fifo 2.04H", 7, false, false, false, true, false};
    MicrocodeDatabase db;
    db.text = {{0x100, memory_.hash(kText, 0x100), {&plain}}, {0x100, memory_.hash(0x2000, 0x100), {&h}}};
    db.data = {{0x100, memory_.hash(kData, 0x100), {&plain, &h}}};
    GBICatalog catalog(db, commonSetup, setups());
    EXPECT_TRUE(catalog.detect(memory_.rdram(), 0x2000, kData)->hBuild);
    EXPECT_FALSE(catalog.detect(memory_.rdram(), kText, kData)->hBuild);
    EXPECT_EQ(g_family[7], 1);
    EXPECT_EQ(g_common, 1);
}

TEST_F(Catalog, TextMissWithDataHitDiagnosesTheBanner) {
    const MicrocodeDescriptor d{"F3DEX2.fifo 2.08", 7, false, false, false, false, false};
    MicrocodeDatabase db;
    db.text = {{0x100, 5, {&d}}};
    db.data = {{0x100, memory_.hash(kData, 0x100), {&d}}};
    memory_.writeGuest(kData + 0x200, "RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.\n");
    memory_.writeWord(kData + 0x410, 0x1000);
    memory_.writeWord(kData + 0x414, 0x03870000);  // halfword at +0x414: 0x387
    memory_.writeWord(kData + 0x380, 0x04200000);  // halfword at +0x380: 0x420
    std::string errors;
    EXPECT_EQ(detect(db, kText, kData, &errors), nullptr);
    EXPECT_EQ(errors,
              "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n"
              "Detected name in data: RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.\n"
              "Detected text size is 0x1388\n"
              "Estimated data size is 0x420\n");
}

TEST_F(Catalog, SpriteBannerGivesOneSizeLine) {
    MicrocodeDatabase db;  // nothing known
    memory_.writeGuest(kData + 0x100, "RSP Gfx ucode S2DEX  fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.\n");
    memory_.writeWord(kData + 0x31C, 0x1200);
    memory_.writeWord(kData + 0x320, 0x00BF0000);
    std::string errors;
    EXPECT_EQ(detect(db, kText, kData, &errors), nullptr);
    EXPECT_NE(errors.find("Detected name in data: RSP Gfx ucode S2DEX"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Detected text size is 0x12C0\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Estimated data size"), std::string::npos) << errors;
}

TEST_F(Catalog, NoCommonDescriptorAndProbes) {
    const MicrocodeDescriptor a{"a", 2, false, false, false, false, false};
    const MicrocodeDescriptor b{"b", 2, false, false, false, false, false};
    MicrocodeDatabase db;
    db.text = {{0x80, 0xFFFFFFFFFFFFFFFFull, {}}, {0x100, memory_.hash(kText, 0x100), {&a}}};
    db.data = {{0x100, memory_.hash(kData, 0x100), {&b}}};
    std::string errors;
    testing::internal::CaptureStdout();
    EXPECT_EQ(detect(db, kText, kData, &errors), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    char probe[64];
    std::snprintf(probe, sizeof probe, "HASH: 0x%016llXULL SIZE: 0x80\n",
                  static_cast<unsigned long long>(memory_.hash(kText, 0x80)));
    EXPECT_EQ(printed, probe);
    EXPECT_NE(errors.find("Unable to find a GBI that is shared between the text and data segment."), std::string::npos);
}

TEST_F(Catalog, SegmentsRunningPastTheEndMatchNothing) {
    const MicrocodeDescriptor d{"d", 2, false, false, false, false, false};
    MicrocodeDatabase db;
    db.text = {{0x100, 1, {&d}}};
    db.data = {{0x100, 2, {&d}}};
    EXPECT_EQ(detect(db, 0x7FF8, 0x7FF8), nullptr);
}

TEST(MicrocodeDatabase, BuiltInTable) {
    const std::vector<MicrocodeDescriptor>& all = microcodeDescriptors();
    EXPECT_EQ(all.size(), 110u);
    int perFamily[12] = {};
    for (const MicrocodeDescriptor& d : all) perFamily[d.family]++;
    const int expected[12] = {17, 0, 14, 1, 1, 1, 30, 29, 3, 4, 8, 2};
    for (int f = 0; f < 12; ++f) EXPECT_EQ(perFamily[f], expected[f]) << f;
    auto find = [&](const char* name) {
        return *std::find_if(all.begin(), all.end(),
                             [&](const MicrocodeDescriptor& d) { return std::strcmp(d.name, name) == 0; });
    };
    EXPECT_TRUE(find("F3DEX2.fifo 2.04H").hBuild);
    EXPECT_TRUE(find("F3DEX2.NoN.fifo 2.08H").hBuild);
    EXPECT_FALSE(find("F3DZEX2.NoN.fifo 2.06H").hBuild);
    EXPECT_TRUE(find("F3DZEX2.NoN.fifo 2.08J").pointLighting);
    EXPECT_TRUE(find("F3DEX2.fifo 2.08 (POSLIGHT)").pointLighting);
    EXPECT_TRUE(find("F3DLP 1.21.Rej").lx);
    EXPECT_TRUE(find("F3DLP 1.21.Rej").rej);
    EXPECT_TRUE(find("F3DEX.NoN 1.23").noN);
    EXPECT_FALSE(find("F3DEX 1.23").noN);

    const MicrocodeDatabase& db = builtInMicrocodeDatabase();
    EXPECT_EQ(&db, &builtInMicrocodeDatabase());
    EXPECT_TRUE(std::is_sorted(db.text.begin(), db.text.end(),
                               [](const MicrocodeHash& a, const MicrocodeHash& b) { return a.size < b.size; }));
    const auto shared = std::find_if(db.text.begin(), db.text.end(),
                                     [](const MicrocodeHash& row) { return row.hash == 0x2DAE911B08F94FCFull; });
    ASSERT_NE(shared, db.text.end());
    EXPECT_EQ(shared->descriptors.size(), 2u);
    EXPECT_EQ(std::count_if(db.data.begin(), db.data.end(), [](const MicrocodeHash& row) { return row.hash.has_value(); }),
              7);
}

}  // namespace
}  // namespace Vexa
