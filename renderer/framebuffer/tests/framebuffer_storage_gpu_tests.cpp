// Framebuffer pixels between RDRAM and the GPU on the software Vulkan device,
// with the validation layer watching: change counts, the console byte order of
// what is sent, the images kept for comparison, and readbacks written back
// into RDRAM.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "command_worker.h"
#include "framebuffer.h"
#include "kestro/guest_memory.h"
#include "rdram_snapshot_buffer.h"
#include "render_target.h"
#include "shader_library.h"
#include "texture_pool.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

constexpr uint32_t kAddress = 0x1000;
constexpr uint8_t kRGBA = 0;
constexpr uint32_t kNoDither = 3;  // the RDP's "no dither" selection

// The byte of RDRAM at physical `address`, where the game's own accesses find it.
uint8_t& consoleByte(uint8_t* rdram, uint32_t address) { return kestro::mem_u8_ref(rdram, kestro::kGuestBase + address); }

class FramebufferStorageGpuTest : public vorne::test::VulkanTest {
protected:
    static void SetUpTestSuite() {
        VulkanTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->create(interface_.get(), device_.get());
        library_->setup(interface_.get(), device_.get(), vorne::RenderMultisampling());
    }
    static void TearDownTestSuite() {
        library_.reset();
        VulkanTest::TearDownTestSuite();
    }
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ =
            std::make_unique<CommandWorker>(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        keep_.clear();
        targets_.clear();
        pool_.entries.clear();
        framebuffer_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    Framebuffer& framebuffer(uint8_t siz, uint32_t width, uint32_t height) {
        framebuffer_ = std::make_unique<Framebuffer>();
        framebuffer_->address = kAddress;
        framebuffer_->siz = siz;
        framebuffer_->width = width;
        framebuffer_->height = height;
        framebuffer_->ditherCounts[kNoDither] = 1;
        return *framebuffer_;
    }
    // Uploads `rows` rows from RDRAM with a comparison, in a list of its own.
    uint32_t upload(uint32_t rows) {
        Framebuffer& f = *framebuffer_;
        PooledTexture& texture = pool_.useTexture(worker_.get(), false, f.width, rows, false);
        uint32_t count = 0;
        {
            CommandListScope scope(worker_.get());
            count = f.uploadRDRAMChanges(worker_.get(), texture, rdram() + kAddress, rdram_.size() - kAddress, 0, rows,
                                         kRGBA, false, library_.get());
        }
        pool_.clearUsage();
        return count;
    }
    // A colour target cleared to (0, 0, 0, 1), at scale 1.
    RenderTarget& clearedTarget(uint32_t width, uint32_t height) {
        targets_.push_back(std::make_unique<RenderTarget>(1, RenderTarget::Color, vorne::RenderMultisampling(), false));
        RenderTarget& target = *targets_.back();
        target.resize(worker_.get(), width, height);
        CommandListScope scope(worker_.get());
        target.clearColor(worker_.get());
        return target;
    }
    // The first `size` bytes of a GPU buffer, copied out after the list ran.
    std::vector<uint8_t> bufferBytes(const vorne::RenderBuffer& source, uint32_t size) {
        vorne::RenderBufferDesc desc;
        desc.size = size;
        desc.heapType = vorne::RenderHeapType::READBACK;
        keep_.push_back(device_->create_buffer(desc));
        vorne::RenderBuffer& target = *keep_.back();
        {
            CommandListScope scope(worker_.get());
            const vorne::RenderBufferBarrier toCopy[] = {{&source, vorne::RenderBufferAccess::READ},
                                                         {&target, vorne::RenderBufferAccess::WRITE}};
            worker_->commandList->barriers(vorne::RenderBarrierStages::COPY, toCopy, 2, nullptr, 0);
            worker_->commandList->copy_buffer_region({&target, 0}, {&source, 0}, size);
            const vorne::RenderBufferBarrier toHost{&target, vorne::RenderBufferAccess::READ};
            worker_->commandList->barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        }
        const auto* mapped = static_cast<const uint8_t*>(target.map());
        std::vector<uint8_t> bytes(mapped, mapped + size);
        target.unmap();
        return bytes;
    }
    uint8_t* rdram() { return rdram_.data(); }
    void fillRandom(uint32_t seed) {
        std::mt19937 random(seed);
        for (uint8_t& byte : rdram_) byte = uint8_t(random());
    }

    static inline std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<CommandWorker> worker_;
    std::vector<uint8_t> rdram_ = std::vector<uint8_t>(0x4000);
    TexturePool pool_;
    std::unique_ptr<Framebuffer> framebuffer_;
    std::vector<std::unique_ptr<RenderTarget>> targets_;
    std::vector<std::unique_ptr<vorne::RenderBuffer>> keep_;
};

TEST_F(FramebufferStorageGpuTest, UploadsCountThePixelsTheCpuChanged) {
    fillRandom(1);
    framebuffer(2, 16, 8);
    EXPECT_EQ(upload(8), 16u * 8u) << "nothing to compare with";
    EXPECT_EQ(upload(8), 0u) << "the same RDRAM again";
    for (uint32_t pixel : {0u, 5u, 127u}) consoleByte(rdram(), kAddress + 2 * pixel + 1) ^= 0x10;
    EXPECT_EQ(upload(8), 3u);
}

TEST_F(FramebufferStorageGpuTest, AnOddRowIsSentWholeInTheConsolesOrder) {
    for (uint32_t i = 0; i < 8; i++) consoleByte(rdram(), kAddress + i) = uint8_t(0xA0 + i);
    Framebuffer& f = framebuffer(2, 3, 1);  // 6 bytes: a word and half of the next
    upload(1);
    const FramebufferStorage::UploadItem& item = f.storage.uploadItems[0];
    ASSERT_NE(item.rdramBuffer, nullptr);
    const std::vector<uint8_t> sent = bufferBytes(*item.rdramBuffer, 6);
    EXPECT_EQ(sent, (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
}

TEST_F(FramebufferStorageGpuTest, ResettingKeepsTheNewestImageToCompareWith) {
    fillRandom(2);
    Framebuffer& f = framebuffer(2, 8, 4);
    for (int i = 0; i < 3; i++) upload(4);
    f.storage.resetToLatest();
    upload(4);
    consoleByte(rdram(), kAddress) ^= 1;
    upload(4);
    const vorne::RenderBuffer* newest = f.storage.uploadItems[2].rdramBuffer.get();
    f.storage.resetToLatest();
    EXPECT_EQ(f.storage.uploadCount, 1u);
    EXPECT_EQ(f.storage.uploadItems[0].rdramBuffer.get(), newest) << "the second upload of the second frame";
    EXPECT_EQ(upload(4), 0u) << "compared with the kept image";
}

TEST_F(FramebufferStorageGpuTest, AReadbackPastTheImageKeepsItsEarlierRows) {
    constexpr uint32_t kWidth = 8;  // 16 bytes a row
    fillRandom(3);
    Framebuffer& f = framebuffer(2, kWidth, 20);
    upload(16);
    const std::vector<uint8_t> before = bufferBytes(*f.storage.uploadItems[0].rdramBuffer, 16 * 16);
    RenderTarget& target = clearedTarget(kWidth, 20);
    {
        CommandListScope scope(worker_.get());
        f.recordReadback(worker_.get(), target, kWidth, 10, 20, kRGBA, 0, *library_);
    }
    ASSERT_EQ(f.storage.uploadCount, 2u) << "a larger image takes the next item";
    const std::vector<uint8_t> after = bufferBytes(*f.storage.uploadItems[1].rdramBuffer, 20 * 16);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 160),
              std::vector<uint8_t>(before.begin(), before.begin() + 160));
    for (uint32_t i = 160; i < 320; i += 2) {
        // (0, 0, 0, 1) as RGBA 5551, high byte first.
        ASSERT_EQ(after[i], 0x00) << i;
        ASSERT_EQ(after[i + 1], 0x01) << i;
    }

    std::vector<uint8_t> untouched = rdram_;
    f.writeReadbackToRDRAM(rdram() + kAddress, rdram_.size() - kAddress, kWidth, 10, 20);
    for (uint32_t i = 0; i < 20 * 16; i++) {
        const uint8_t expected = i < 160 ? consoleByte(untouched.data(), kAddress + i) : after[i];
        ASSERT_EQ(consoleByte(rdram(), kAddress + i), expected) << i;
    }
}

TEST_F(FramebufferStorageGpuTest, ReadbacksStartingMidWordChangeOnlyTheirOwnBytes) {
    const struct {
        uint32_t width;  // 16-bit pixels: a row of 2 or 6 bytes
        uint32_t firstRow;
    } cases[] = {{1, 1}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::fill(rdram_.begin(), rdram_.end(), uint8_t{0xEE});
        Framebuffer& f = framebuffer(2, c.width, 2);
        RenderTarget& target = clearedTarget(c.width, 2);
        {
            CommandListScope scope(worker_.get());
            f.recordReadback(worker_.get(), target, c.width, c.firstRow, c.firstRow + 1, kRGBA, 0, *library_);
        }
        f.writeReadbackToRDRAM(rdram() + kAddress, rdram_.size() - kAddress, c.width, c.firstRow, c.firstRow + 1);
        const uint32_t begin = kAddress + c.firstRow * c.width * 2;
        const uint32_t end = begin + c.width * 2;
        for (uint32_t address = kAddress - 8; address < end + 8; address++) {
            const uint8_t expected = address < begin || address >= end ? 0xEE : (address - begin) % 2 == 0 ? 0x00 : 0x01;
            ASSERT_EQ(consoleByte(rdram(), address), expected) << std::hex << address;
        }
    }
}

TEST_F(FramebufferStorageGpuTest, ImagesSurviveARoundTripThroughATarget) {
    constexpr uint32_t kWidth = 8;
    constexpr uint32_t kRows = 4;
    for (const uint8_t siz : {uint8_t{2}, uint8_t{3}}) {
        SCOPED_TRACE(int(siz));
        fillRandom(siz);
        const std::vector<uint8_t> original = rdram_;
        Framebuffer& f = framebuffer(siz, kWidth, kRows);
        targets_.push_back(std::make_unique<RenderTarget>(1, RenderTarget::Color, vorne::RenderMultisampling(), false));
        RenderTarget& target = *targets_.back();
        target.resize(worker_.get(), kWidth, kRows);
        {
            CommandListScope scope(worker_.get());
            PooledTexture* texture = f.uploadRDRAM(worker_.get(), pool_, 1, kRGBA, rdram() + kAddress,
                                                   rdram_.size() - kAddress, 0, kRows, *library_);
            ASSERT_NE(texture, nullptr);
            target.copyFromChanges(worker_.get(), *texture, kWidth, kRows, 0, *library_);
            f.recordReadback(worker_.get(), target, kWidth, 0, kRows, kRGBA, 0, *library_);
        }
        std::fill(rdram_.begin(), rdram_.end(), uint8_t{0});
        f.writeReadbackToRDRAM(rdram() + kAddress, rdram_.size() - kAddress, kWidth, 0, kRows);
        const uint32_t bytes = uint32_t(imageByteSize(kWidth, kRows, siz));
        EXPECT_EQ(std::vector<uint8_t>(rdram_.begin() + kAddress, rdram_.begin() + kAddress + bytes),
                  std::vector<uint8_t>(original.begin() + kAddress, original.begin() + kAddress + bytes));
        pool_.clearUsage();
    }
}

TEST_F(FramebufferStorageGpuTest, ASnapshotShorterThanAskedUploadsItsWholeRowsOnly) {
    fillRandom(4);
    Framebuffer& f = framebuffer(2, 8, 8);  // 16 bytes a row
    RDRAMSnapshotBuffer snapshots;
    snapshots.append(1, kAddress + 2 * 16, rdram() + kAddress + 2 * 16, 16 * 3 + 5);  // rows 2 to 4 and a bit
    snapshots.append(1, kAddress + 6 * 16, rdram() + kAddress + 6 * 16, 10);          // less than a row
    CommandListScope scope(worker_.get());
    PooledTexture* texture = f.uploadFromSnapshot(worker_.get(), snapshots, pool_, 1, kRGBA, 1, 2, 6, *library_);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(f.storage.uploadItems[0].size, 16u * 3u);
    EXPECT_EQ(f.uploadFromSnapshot(worker_.get(), snapshots, pool_, 1, kRGBA, 1, 6, 2, *library_), nullptr);
    EXPECT_EQ(f.uploadFromSnapshot(worker_.get(), snapshots, pool_, 1, kRGBA, 0, 2, 6, *library_), nullptr)
        << "nothing saved at version 0";
}

}  // namespace
}  // namespace Vexa
