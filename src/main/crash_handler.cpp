#include "crash_handler.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

#include "kestro/runtime_state.h"
#include "platform/crash.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "restart.h"

namespace velmoran {

namespace {

constexpr std::uintptr_t kGuestWindow = 0x20000000;        // read-write guest memory
constexpr std::uint64_t kGuestAddressSpace = 0x100000000;  // the whole reservation
constexpr std::uint32_t kGuestSegment = 0x80000000;
constexpr std::uintptr_t kHostBytesPerRomByte = 64;
constexpr std::uintptr_t kFunctionSlack = 0x10000;
constexpr std::uintptr_t kMaxStackScan = 0x10000;
constexpr int kMaxStackLines = 24;

constexpr const char* kProgramName = "Velmoran";
constexpr const char* kCrashLogName = "crash_log.txt";
constexpr const char* kCrashBoxText =
    "The game crashed. Details were saved to crash_log.txt in the game's folder -- please include that file "
    "when reporting the problem.";

constexpr int kMaxThreadNameBytes = 128;
// Room for the longest report: a handful of lines, a module path and 24 functions.
constexpr std::size_t kReportCapacity = 8192;

// Appends formatted text to a fixed buffer; what does not fit is cut off.
// snprintf into caller memory allocates nothing, so this works in the handler.
struct ReportText {
    char* buf;
    std::size_t capacity;
    std::size_t length = 0;

    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        if (length + 1 >= capacity) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buf + length, capacity - length, format, args);
        va_end(args);
        if (n > 0) length = std::min(length + static_cast<std::size_t>(n), capacity - 1);
    }
};

char g_report_buffer[kReportCapacity];
CrashFunctionTable g_crash_function_table;
std::atomic<const std::uint8_t*> g_rdram_base{nullptr};
std::atomic<bool> g_first_crash{false};

// A function entry that is just a 32-bit relative jump leads to the real code.
std::uintptr_t follow_entry_jump(std::uintptr_t code) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(code);
    if (p[0] != 0xE9) return code;
    std::int32_t displacement;
    std::memcpy(&displacement, p + 1, sizeof displacement);
    return code + 5 + static_cast<std::intptr_t>(displacement);
}

// The stack holds red zones that the address sanitizer would object to; the
// scan only looks at the words.
__attribute__((no_sanitize("address"))) std::uintptr_t load_stack_slot(const std::uintptr_t* slot) { return *slot; }

const char* exception_name(platform::FaultKind kind) {
    switch (kind) {
    case platform::FaultKind::AccessViolation: return "access violation";
    case platform::FaultKind::BusError: return "in-page error";
    case platform::FaultKind::IllegalInstruction: return "illegal instruction";
    case platform::FaultKind::IntegerDivideByZero: return "integer divide by zero";
    case platform::FaultKind::StackOverflow: return "stack overflow";
    case platform::FaultKind::Other: break;
    }
    return "unhandled exception";
}

bool in_guest_window(const std::uint8_t* base, std::uintptr_t address) {
    const auto b = reinterpret_cast<std::uintptr_t>(base);
    return base && address >= b && address - b < kGuestWindow;
}

void on_fault(const platform::FaultInfo& fault) {
    if (g_first_crash.exchange(true)) return;

    const std::uint8_t* rdram = g_rdram_base.load();
    // A fault in guest memory while the runtime shuts down (threads still
    // touching memory that is being released) is no crash worth reporting.
    if (fault.data_address_known && in_guest_window(rdram, fault.data_address) && kestro::exit_requested()) {
        restart::restart_if_requested();
        platform::exit_immediately(0);
    }

    platform::ModuleInfo module{};
    const bool module_known = platform::find_module(fault.instruction, &module);
    const char* module_name = nullptr;
    if (module_known) {
        const char* slash = std::strrchr(module.path, '/');
        module_name = slash ? slash + 1 : module.path;
    }

    std::size_t slots = 0;
    if (fault.stack_high > fault.stack_pointer && fault.stack_pointer != 0)
        slots = std::min(fault.stack_high - fault.stack_pointer, kMaxStackScan) / sizeof(std::uintptr_t);

    CrashDetails details{};
    details.exception_name = exception_name(fault.kind);
    details.exception_address = fault.instruction;
    details.module_base = module_known ? module.base : 0;
    details.module_name = module_name;
    details.thread_name = platform::current_thread_name_text();
    details.data_address_known = fault.data_address_known;
    details.data_write = fault.data_write;
    details.data_address = fault.data_address;
    details.rdram_base = rdram;
    details.stack_slots = reinterpret_cast<const std::uintptr_t*>(fault.stack_pointer);
    details.stack_slot_count = slots;

    // Formatted into static memory and written straight to the files: the
    // fault may have struck inside the allocator or the stdio locks.
    const std::size_t size = format_crash_report(g_report_buffer, sizeof g_report_buffer, details, g_crash_function_table);
    platform::write_fault_report(g_report_buffer, size, kCrashLogName);
    platform::show_error_box(kProgramName, kCrashBoxText);
}

}  // namespace

CrashFunctionTable build_crash_function_table(const kestro::SectionInfo* sections, std::size_t count) {
    CrashFunctionTable table;
    for (std::size_t s = 0; s < count; ++s) {
        const kestro::SectionInfo& section = sections[s];
        for (std::uint64_t f = 0; f < section.num_funcs; ++f) {
            const kestro::SectionFunc& func = section.funcs[f];
            if (!func.func) continue;
            table.push_back(
                {follow_entry_jump(reinterpret_cast<std::uintptr_t>(func.func)), section.ram_addr + func.offset, func.size});
        }
    }
    std::sort(table.begin(), table.end(),
              [](const CrashFunctionRecord& a, const CrashFunctionRecord& b) { return a.code < b.code; });
    return table;
}

bool find_crash_function(const CrashFunctionTable& table, std::uintptr_t address, GameFunctionHit* out) {
    auto it = std::upper_bound(table.begin(), table.end(), address,
                               [](std::uintptr_t a, const CrashFunctionRecord& r) { return a < r.code; });
    if (it == table.begin()) return false;
    --it;
    const std::uintptr_t distance = address - it->code;
    if (distance > it->size * kHostBytesPerRomByte + kFunctionSlack) return false;
    out->vram = it->vram;
    out->offset = distance;
    return true;
}

std::size_t format_crash_report(char* buf, std::size_t capacity, const CrashDetails& d, const CrashFunctionTable& table) {
    if (capacity == 0) return 0;
    buf[0] = '\0';
    ReportText out{buf, capacity};
    out.add("Velmoran crashed.\n");
    out.add("Exception: %s\n", d.exception_name);
    const bool module_named = d.module_name && d.module_name[0];
    const std::uintptr_t offset = d.module_base ? d.exception_address - d.module_base : d.exception_address;
    out.add("Fault offset: 0x%llx in %s\n", static_cast<unsigned long long>(offset),
            module_named ? d.module_name : "(unknown module)");
    out.add("Thread: %.*s\n", kMaxThreadNameBytes, d.thread_name && d.thread_name[0] ? d.thread_name : "(unnamed)");

    GameFunctionHit hit{};
    if (find_crash_function(table, d.exception_address, &hit))
        out.add("In game function: func_%08X (+0x%llx host bytes)\n", hit.vram, static_cast<unsigned long long>(hit.offset));
    else out.add("Not in a kestroiled game function.\n");

    if (d.data_address_known) {
        const char* verb = d.data_write ? "Writing" : "Reading";
        const auto base = reinterpret_cast<std::uintptr_t>(d.rdram_base);
        if (d.rdram_base && d.data_address >= base && d.data_address - base < kGuestAddressSpace) {
            const auto guest = static_cast<std::uint32_t>(kGuestSegment + (d.data_address - base));
            out.add("%s N64 address 0x%08X\n", verb, guest);
        } else {
            out.add("%s host address 0x%llx (outside N64 memory)\n", verb, static_cast<unsigned long long>(d.data_address));
        }
    }

    out.add("Game functions on the stack (most recent first, best effort):\n");
    int lines = 0;
    bool printed_any = false;
    std::uint32_t last_vram = 0;
    for (std::size_t i = 0; i < d.stack_slot_count && lines < kMaxStackLines; ++i) {
        if (!find_crash_function(table, load_stack_slot(d.stack_slots + i), &hit)) continue;
        if (printed_any && hit.vram == last_vram) continue;
        out.add("  func_%08X\n", hit.vram);
        printed_any = true;
        last_vram = hit.vram;
        ++lines;
    }
    return out.length;
}

void write_crash_report(std::FILE* out, const CrashDetails& details, const CrashFunctionTable& table) {
    char buf[kReportCapacity];
    const std::size_t n = format_crash_report(buf, sizeof buf, details, table);
    std::fwrite(buf, 1, n, out);
    std::fflush(out);
}

void install_crash_handler(const kestro::SectionInfo* sections, std::size_t count) {
    g_crash_function_table = build_crash_function_table(sections, count);
    platform::install_fault_handler(on_fault);
}

void remember_rdram_base(std::uint8_t* rdram, kestro::GuestCpuContext*) { g_rdram_base.store(rdram); }

}  // namespace velmoran
