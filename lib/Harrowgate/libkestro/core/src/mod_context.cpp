#include "kestro/mod_context.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <numeric>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "kestro/app_folder.h"
#include "kestro/file_names.h"
#include "kestro/mod_handle.h"
#include "kestro/mod_list_file.h"
#include "platform/blocking_queue.h"
#include "platform/threads.h"

namespace kestro {

namespace mods {

// Requests to the save thread.
struct ModConfigQueueSaveMod {
    std::string mod_id;
};
struct ModConfigQueueSave {};
struct ModConfigQueueEnd {};
struct ModConfigSetLatestGamemode {};
// Write what was asked for at once and tell the sender when it is written.
struct ModConfigQueueFlush {
    std::shared_ptr<std::promise<void>> written;
};
using ModConfigQueueVariant = std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd,
                                           ModConfigSetLatestGamemode, ModConfigQueueFlush>;

int compare_versions(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    return 0;
}

}  // namespace mods

namespace {

bool means_every_version(const Version& v) { return v.major == -1 && v.minor == -1 && v.patch == -1 && v.suffix.empty(); }

}  // namespace

bool ModHandle::is_for_game(std::size_t game_index) const {
    for (std::size_t g : game_indices) {
        if (g == game_index) return true;
    }
    return false;
}

mods::ModDetails ModHandle::get_details() const {
    mods::ModDetails details;
    details.mod_id = manifest.mod_id;
    details.display_name = manifest.display_name;
    details.description = manifest.description;
    details.short_description = manifest.short_description;
    details.version = manifest.version;
    details.authors = manifest.authors;
    details.dependencies = manifest.dependencies;
    details.runtime_toggleable = runtime_toggleable;
    details.enabled_by_default = manifest.enabled_by_default;
    details.custom_gamemode = manifest.custom_gamemode;
    return details;
}

// The save thread gathers requests until the quiet period passes without a new
// one, then writes the mod config files asked for and the mod list file.
struct ModContext::SaveThread {
    explicit SaveThread(std::chrono::milliseconds quiet) : quiet_period(quiet) {}

    void post(mods::ModConfigQueueVariant request) { queue.enqueue(std::move(request)); }

    void run(ModContext& context);
    void write_batch(ModContext& context);

    platform::BlockingQueue<mods::ModConfigQueueVariant> queue;
    std::chrono::milliseconds quiet_period;
    std::atomic<std::uint64_t> list_save_requests{0};
    std::thread thread;

    // The thread's own state.
    bool running = true;
    bool save_list = false;
    std::set<std::string> mods_to_save;
    std::vector<std::shared_ptr<std::promise<void>>> waiting_senders;
};

void ModContext::SaveThread::run(ModContext& context) {
    auto apply = [this](mods::ModConfigQueueVariant& request) {
        std::visit(
            [this](auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, mods::ModConfigQueueSaveMod>) {
                    mods_to_save.insert(r.mod_id);
                } else if constexpr (std::is_same_v<T, mods::ModConfigQueueEnd>) {
                    running = false;
                } else if constexpr (std::is_same_v<T, mods::ModConfigQueueFlush>) {
                    save_list = true;
                    waiting_senders.push_back(std::move(r.written));
                } else {
                    save_list = true;
                }
            },
            request);
    };

    while (running) {
        mods::ModConfigQueueVariant request;
        queue.wait_dequeue(request);
        apply(request);
        while (running && waiting_senders.empty()) {
            const std::int64_t quiet_micros = std::chrono::duration_cast<std::chrono::microseconds>(quiet_period).count();
            if (!queue.wait_dequeue_timed(request, quiet_micros)) break;
            apply(request);
        }
        // Ended while gathering: the batch is dropped, since at process exit the
        // objects a write needs may be gone.
        if (!running) break;
        write_batch(context);
        for (auto& sender : waiting_senders) sender->set_value();
        waiting_senders.clear();
    }
    for (auto& sender : waiting_senders) sender->set_value();
}

void ModContext::SaveThread::write_batch(ModContext& context) {
    if (!mods_to_save.empty()) {
        // Copies, so that a reset while the files are written frees nothing in use.
        std::vector<std::pair<config::Config, nlohmann::json>> configs;
        {
            std::lock_guard list_lock(context.mod_list_mutex_);
            for (const std::string& id : mods_to_save) {
                auto it = context.mod_index_by_id_.find(id);
                // A mod whose id cannot name a file keeps its settings in memory.
                if (it == context.mod_index_by_id_.end() || !is_plain_file_name(id)) continue;
                std::lock_guard config_lock(context.config_mutex_);
                const config::Config& config = context.opened_mods_[it->second]->config;
                configs.emplace_back(config, config.to_json());
            }
        }
        for (auto& [config, json] : configs) config.write_json_file(json);
        mods_to_save.clear();
    }
    if (save_list) {
        save_list = false;
        std::unordered_set<std::string> enabled;
        std::string latest_game_mode;
        std::vector<std::string> order;
        std::filesystem::path path;
        {
            std::lock_guard list_lock(context.mod_list_mutex_);
            enabled = context.enabled_mods_;
            latest_game_mode = context.latest_game_mode_;
            order.reserve(context.mod_order_.size());
            for (std::size_t index : context.mod_order_) order.push_back(context.opened_mods_[index]->manifest.mod_id);
            path = context.mod_list_path_;
        }
        // A failed write keeps the old file; the next request writes it all again.
        if (!path.empty()) mods::write_mod_list_config(path, latest_game_mode, enabled, order);
    }
}

ModContext::ModContext(std::chrono::milliseconds quiet_period)
    : empty_config_schema_(std::make_unique<config::ConfigSchema>()) {
    ModContentType mod_syms;
    mod_syms.content_filename = "mod_syms.bin";
    // A loaded mod with symbols gets a code handle when the loader builds them.
    mod_syms.on_enabled = [](ModContext& context, const ModHandle& mod) {
        auto it = context.loaded_mod_indices_.find(mod.manifest.mod_id);
        if (it != context.loaded_mod_indices_.end()) context.code_mod_indices_.push_back(it->second);
    };
    mod_syms_content_type_ = register_content_type(std::move(mod_syms));
    ModContentType patch_bps;
    patch_bps.content_filename = "patch.bps";
    patch_bps_content_type_ = register_content_type(std::move(patch_bps));
    register_container_type("nkm", {}, true);

    save_thread_ = std::make_unique<SaveThread>(quiet_period);
    save_thread_->thread = std::thread([this] {
        platform::set_current_thread_name(kSaveThreadName);
        save_thread_->run(*this);
    });
}

ModContext::~ModContext() {
    save_thread_->post(mods::ModConfigQueueEnd{});
    save_thread_->thread.join();
}

std::size_t ModContext::register_content_type(ModContentType type) {
    content_types_.push_back(std::move(type));
    return content_types_.size() - 1;
}

bool ModContext::register_container_type(const std::string& extension, std::vector<std::size_t> content_types,
                                         bool requires_manifest) {
    if (extension.find('.') != std::string::npos) return false;
    for (std::size_t index : content_types) {
        if (index >= content_types_.size()) return false;
    }
    return container_types_.emplace("." + extension, ModContainerType{std::move(content_types), requires_manifest}).second;
}

const ModContainerType* ModContext::find_container_type(const std::string& dot_extension) const {
    auto it = container_types_.find(dot_extension);
    return it == container_types_.end() ? nullptr : &it->second;
}

void ModContext::register_game_id(const std::string& mod_game_id) {
    game_indices_.emplace(mod_game_id, game_indices_.size());
}

std::optional<std::size_t> ModContext::get_game_index(const std::string& mod_game_id) const {
    auto it = game_indices_.find(mod_game_id);
    if (it == game_indices_.end()) return std::nullopt;
    return it->second;
}

std::size_t ModContext::add_opened_mod(mods::ModManifest&& manifest, config::Config&& config,
                                       std::vector<std::size_t> game_indices, std::vector<std::size_t> content_types,
                                       std::vector<std::uint8_t> thumbnail) {
    auto mod = std::make_unique<ModHandle>();
    mod->manifest = std::move(manifest);
    mod->config = std::move(config);
    mod->game_indices = std::move(game_indices);
    mod->content_type_indices = std::move(content_types);
    mod->thumbnail = std::move(thumbnail);
    for (std::size_t type : mod->content_type_indices) {
        if (type < content_types_.size() && !content_types_[type].allow_runtime_toggle) mod->runtime_toggleable = false;
    }

    std::lock_guard lock(mod_list_mutex_);
    const std::size_t index = opened_mods_.size();
    mod_index_by_id_.emplace(mod->manifest.mod_id, index);
    mod_index_by_filename_[mod->manifest.mod_path.filename().string()] = index;
    opened_mods_.push_back(std::move(mod));
    mod_order_.push_back(index);
    return index;
}

void ModContext::reset() {
    std::lock_guard lock(mod_list_mutex_);
    mod_index_by_id_.clear();
    mod_index_by_filename_.clear();
    opened_mods_.clear();
    mod_order_.clear();
    mod_order_positions_.clear();
    opened_mod_ids_.clear();
    enabled_mods_.clear();
    auto_enabled_mods_.clear();
}

void ModContext::rebuild_mod_order_positions() {
    mod_order_positions_.assign(opened_mods_.size(), -1);
    for (std::size_t k = 0; k < mod_order_.size(); ++k) mod_order_positions_[mod_order_[k]] = static_cast<std::int64_t>(k);
}

void ModContext::apply_mod_list_config() {
    std::unordered_set<std::string> enabled;
    std::vector<std::string> listed_order;
    std::vector<bool> listed;
    {
        std::lock_guard lock(mod_list_mutex_);
        // A missing or unreadable file leaves the set and the list empty and
        // the latest game mode as it was.
        mods::read_mod_list_config(mod_list_path_, latest_game_mode_, enabled, listed_order);
        const std::size_t n = opened_mods_.size();
        std::vector<std::size_t> sort_key(n);
        std::iota(sort_key.begin(), sort_key.end(), std::size_t{0});
        listed.assign(n, false);
        for (std::size_t p = 0; p < listed_order.size(); ++p) {
            auto index = find_mod_index(listed_order[p]);
            if (!index) continue;
            sort_key[*index] = n + p;
            listed[*index] = true;
        }
        mod_order_.resize(n);
        std::iota(mod_order_.begin(), mod_order_.end(), std::size_t{0});
        std::sort(mod_order_.begin(), mod_order_.end(),
                  [&](std::size_t a, std::size_t b) { return sort_key[a] < sort_key[b]; });
        rebuild_mod_order_positions();
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const mods::ModManifest& manifest = opened_mods_[i]->manifest;
        if (enabled.contains(manifest.mod_id) || (!listed[i] && manifest.enabled_by_default)) {
            enable_mod(manifest.mod_id, true, false);
        }
    }
}

void ModContext::add_in_memory_mod_archive(const std::string& mod_id, std::span<const std::uint8_t> bytes) {
    in_memory_mod_archives_[mod_id] = bytes;
}

void ModContext::set_mod_list_path(const std::filesystem::path& path) {
    std::lock_guard lock(mod_list_mutex_);
    mod_list_path_ = path;
}

void ModContext::set_mod_config_folder(const std::filesystem::path& folder) { mod_config_folder_ = folder; }

std::string ModContext::get_latest_game_mode() const {
    std::lock_guard lock(mod_list_mutex_);
    return latest_game_mode_;
}

void ModContext::set_latest_game_mode(const std::string& game_mode_id) {
    {
        std::lock_guard lock(mod_list_mutex_);
        latest_game_mode_ = game_mode_id;
    }
    save_thread_->post(mods::ModConfigSetLatestGamemode{});
}

void ModContext::request_mod_list_save() {
    save_thread_->list_save_requests.fetch_add(1, std::memory_order_relaxed);
    save_thread_->post(mods::ModConfigQueueSave{});
}

std::uint64_t ModContext::mod_list_save_requests() const {
    return save_thread_->list_save_requests.load(std::memory_order_relaxed);
}

void ModContext::request_mod_config_save(const std::string& mod_id) {
    save_thread_->post(mods::ModConfigQueueSaveMod{mod_id});
}

void ModContext::save_and_wait() {
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    save_thread_->post(mods::ModConfigQueueFlush{std::move(written)});
    done.wait();
}

std::optional<std::size_t> ModContext::find_mod_index(const std::string& mod_id) const {
    auto it = mod_index_by_id_.find(mod_id);
    if (it == mod_index_by_id_.end()) return std::nullopt;
    return it->second;
}

void ModContext::run_on_enabled(const ModHandle& mod) {
    for (std::size_t type : mod.content_type_indices) {
        if (content_types_[type].on_enabled) content_types_[type].on_enabled(*this, mod);
    }
}

void ModContext::run_on_disabled(const ModHandle& mod) {
    for (std::size_t type : mod.content_type_indices) {
        if (content_types_[type].on_disabled) content_types_[type].on_disabled(*this, mod);
    }
}

void ModContext::add_required_mods(const std::string& root, std::unordered_set<std::string>& into, bool notify) {
    std::vector<std::string> stack{root};
    while (!stack.empty()) {
        const std::string id = std::move(stack.back());
        stack.pop_back();
        // Mods that are not opened are members, but their needs are unknown.
        auto index = find_mod_index(id);
        if (!index) continue;
        for (const mods::ModDependency& dependency : opened_mods_[*index]->manifest.dependencies) {
            if (dependency.optional || into.contains(dependency.mod_id) ||
                has_known_issue(dependency.mod_id, dependency.version)) {
                continue;
            }
            into.insert(dependency.mod_id);
            stack.push_back(dependency.mod_id);
            if (!notify) continue;
            if (auto needed = find_mod_index(dependency.mod_id)) run_on_enabled(*opened_mods_[*needed]);
        }
    }
}

void ModContext::enable_mod(const std::string& mod_id, bool enabled, bool save) {
    std::lock_guard lock(mod_list_mutex_);
    auto index = find_mod_index(mod_id);
    if (!index) return;
    const ModHandle& mod = *opened_mods_[*index];
    const bool game_running = loaded_game_index_ != -1;
    if (game_running && (!mod.runtime_toggleable || !mod.is_for_game(static_cast<std::size_t>(loaded_game_index_)))) {
        return;
    }
    if (has_known_issue(mod_id, mod.manifest.version)) return;

    if (enabled) {
        if (enabled_mods_.insert(mod_id).second) {
            if (game_running) run_on_enabled(mod);
            add_required_mods(mod_id, auto_enabled_mods_, game_running);
        }
    } else if (enabled_mods_.erase(mod_id) != 0) {
        // Runs even when the mod stays on because another enabled mod needs it.
        if (game_running) run_on_disabled(mod);
        std::unordered_set<std::string> still_needed;
        for (const std::string& id : enabled_mods_) add_required_mods(id, still_needed, false);
        if (game_running) {
            for (const std::string& id : auto_enabled_mods_) {
                if (still_needed.contains(id)) continue;
                if (auto dropped = find_mod_index(id)) run_on_disabled(*opened_mods_[*dropped]);
            }
        }
        auto_enabled_mods_ = std::move(still_needed);
    }
    if (save) request_mod_list_save();
}

bool ModContext::is_mod_enabled(const std::string& mod_id) const { return enabled_mods_.contains(mod_id); }

bool ModContext::is_mod_auto_enabled(const std::string& mod_id) const { return auto_enabled_mods_.contains(mod_id); }

bool ModContext::has_mod_version(const std::string& mod_id, const Version& version) const {
    auto index = find_mod_index(mod_id);
    return index && mods::compare_versions(opened_mods_[*index]->manifest.version, version) >= 0;
}

bool ModContext::is_mod_installed(const std::string& mod_id) const { return find_mod_index(mod_id).has_value(); }

std::int32_t ModContext::get_known_issue(const std::string& mod_id) const {
    auto it = known_issues_.find(mod_id);
    return it == known_issues_.end() ? 0 : it->second.reason;
}

bool ModContext::has_known_issue(const std::string& mod_id, const Version& version) const {
    auto it = known_issues_.find(mod_id);
    if (it == known_issues_.end() || it->second.reason == 0) return false;
    return means_every_version(it->second.version) || mods::compare_versions(version, it->second.version) <= 0;
}

void ModContext::set_known_issue(const std::string& mod_id, ModKnownIssue issue) {
    known_issues_[mod_id] = std::move(issue);
}

const ModHandle* ModContext::get_mod_handle(std::size_t mod_index) const {
    return mod_index < opened_mods_.size() ? opened_mods_[mod_index].get() : nullptr;
}

ModHandle* ModContext::get_mod_handle(std::size_t mod_index) {
    return mod_index < opened_mods_.size() ? opened_mods_[mod_index].get() : nullptr;
}

std::string ModContext::get_mod_display_name(std::size_t mod_index) const {
    const ModHandle* mod = get_mod_handle(mod_index);
    return mod ? mod->manifest.display_name : std::string();
}

std::filesystem::path ModContext::get_mod_path(std::size_t mod_index) const {
    const ModHandle* mod = get_mod_handle(mod_index);
    return mod ? mod->manifest.mod_path : std::filesystem::path();
}

std::string ModContext::get_mod_id(std::size_t mod_index) const {
    const ModHandle* mod = get_mod_handle(mod_index);
    return mod ? mod->manifest.mod_id : std::string();
}

Version ModContext::get_mod_version(std::size_t mod_index) const {
    const ModHandle* mod = get_mod_handle(mod_index);
    return mod ? mod->manifest.version : Version{};
}

std::int64_t ModContext::get_mod_order_position(std::size_t mod_index) const {
    return mod_index < mod_order_positions_.size() ? mod_order_positions_[mod_index] : -1;
}

// The imports of a mod come with its symbols, which the loader reads.
mods::UnmetImport ModContext::get_unmet_import(std::size_t, std::size_t) const { return {}; }

std::uint32_t ModContext::get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const {
    const ModHandle* mod = get_mod_handle(mod_index);
    if (mod == nullptr) return 1;
    auto position = mod->manifest.dependencies_by_id.find(dependency_id);
    if (position == mod->manifest.dependencies_by_id.end()) return 1;
    auto loaded = loaded_mod_indices_.find(dependency_id);
    if (loaded == loaded_mod_indices_.end()) return 2;
    const Version& needed = mod->manifest.dependencies[position->second].version;
    return mods::compare_versions(opened_mods_[loaded->second]->manifest.version, needed) < 0 ? 3 : 0;
}

std::uint32_t ModContext::load_mod_content(ModHandle& mod, std::string& out) {
    mod.section_load_addresses.clear();
    if (mods::compare_versions(get_project_version(), mod.manifest.minimum_kestro_version) < 0) {
        out = to_string(mod.manifest.minimum_kestro_version);
        return 2;
    }
    run_on_enabled(mod);
    return 0;
}

config::ConfigValue ModContext::get_config_value(std::size_t mod_index, const std::string& option_id) const {
    const ModHandle* mod = get_mod_handle(mod_index);
    if (mod == nullptr) return {};
    std::lock_guard lock(config_mutex_);
    return mod->config.get_option_value(option_id);
}

std::optional<mods::ModDetails> ModContext::get_mod_details(const std::string& mod_id) const {
    auto index = find_mod_index(mod_id);
    if (!index) return std::nullopt;
    return opened_mods_[*index]->get_details();
}

std::filesystem::path ModContext::get_mod_path_for_id(const std::string& mod_id) const {
    auto index = find_mod_index(mod_id);
    return index ? opened_mods_[*index]->manifest.mod_path : std::filesystem::path();
}

std::string ModContext::get_mod_id_for_path(const std::filesystem::path& file_name) const {
    auto it = mod_index_by_filename_.find(file_name.string());
    return it == mod_index_by_filename_.end() ? std::string() : opened_mods_[it->second]->manifest.mod_id;
}

std::int64_t ModContext::get_mod_order_index(const std::string& mod_id) const {
    auto index = find_mod_index(mod_id);
    if (!index) return -1;
    for (std::size_t i = 0; i < mod_order_.size(); ++i) {
        if (mod_order_[i] == *index) return static_cast<std::int64_t>(i);
    }
    return -1;
}

config::Config* ModContext::get_mod_config(const std::string& mod_id) {
    auto index = find_mod_index(mod_id);
    return index ? &opened_mods_[*index]->config : nullptr;
}

const config::ConfigSchema& ModContext::get_mod_config_schema(const std::string& mod_id) const {
    auto index = find_mod_index(mod_id);
    return index ? opened_mods_[*index]->config.get_schema() : *empty_config_schema_;
}

const std::vector<std::uint8_t>& ModContext::get_mod_thumbnail(const std::string& mod_id) const {
    auto index = find_mod_index(mod_id);
    return index ? opened_mods_[*index]->thumbnail : empty_thumbnail_;
}

const mods::ModEntryRecord* ModContext::get_mod_entry_record(const std::string&) const { return &default_entry_record_; }

bool ModContext::mod_matches_game(const ModHandle& mod, const std::string& mod_game_id,
                                  const std::optional<std::size_t>& game) const {
    if (mod_game_id.empty()) return true;
    return game && mod.is_for_game(*game);
}

std::vector<mods::ModDetails> ModContext::get_mod_details_for_game(const std::string& mod_game_id) const {
    std::vector<mods::ModDetails> details;
    std::optional<std::size_t> game = get_game_index(mod_game_id);
    if (!mod_game_id.empty() && !game) return details;
    for (std::size_t index : mod_order_) {
        const ModHandle& mod = *opened_mods_[index];
        if (mod_matches_game(mod, mod_game_id, game)) details.push_back(mod.get_details());
    }
    return details;
}

std::size_t ModContext::count_game_mode_mods(const std::string& mod_game_id, bool include_disabled) const {
    const std::optional<std::size_t> game = get_game_index(mod_game_id);
    std::size_t count = 0;
    for (const auto& mod : opened_mods_) {
        if (!mod_matches_game(*mod, mod_game_id, game)) continue;
        const std::string& id = mod->manifest.mod_id;
        if (!include_disabled && !enabled_mods_.contains(id) && !auto_enabled_mods_.contains(id)) continue;
        if (mod->manifest.custom_gamemode) ++count;
    }
    return count;
}

void ModContext::set_mod_order(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) {
    std::lock_guard lock(mod_list_mutex_);
    auto index = find_mod_index(mod_id);
    if (!index) return;
    const std::optional<std::size_t> game = get_game_index(mod_game_id);
    std::erase(mod_order_, *index);
    // Mods of other games between the game's mods take no place in the count.
    auto insert_at = mod_order_.end();
    std::size_t counted = 0;
    for (auto it = mod_order_.begin(); it != mod_order_.end(); ++it) {
        if (!mod_matches_game(*opened_mods_[*it], mod_game_id, game)) continue;
        if (counted == position) {
            insert_at = it;
            break;
        }
        ++counted;
    }
    mod_order_.insert(insert_at, *index);
    rebuild_mod_order_positions();
    for (std::size_t type : opened_mods_[*index]->content_type_indices) {
        if (content_types_[type].on_reordered) content_types_[type].on_reordered(*this);
    }
    request_mod_list_save();
}

ModOpener context_mod_opener() {
    return {
        [](ModContext& context, const std::filesystem::path& path, std::string& error_param,
           const std::vector<std::size_t>& content_types, bool requires_manifest) {
            return context.open_mod_from_path(path, error_param, content_types, requires_manifest);
        },
        [](ModContext& context, std::span<const std::uint8_t> bytes, std::string& error_param,
           const std::vector<std::size_t>& content_types, bool requires_manifest) {
            return context.open_mod_from_bytes(bytes, error_param, content_types, requires_manifest);
        },
    };
}

std::vector<mods::ModOpenResult> scan_mods_folder(ModContext& context, const std::filesystem::path& folder,
                                                  const ModOpener& opener) {
    namespace fs = std::filesystem;
    context.reset();
    std::vector<mods::ModOpenResult> results;
    // Folders are opened as archives of the default kind.
    const ModContainerType folder_kind;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
        const fs::path& path = entry.path();
        const fs::file_status status = entry.status();
        const ModContainerType* kind = nullptr;
        if (fs::is_regular_file(status)) {
            kind = context.find_container_type(path.extension().string());
        } else if (fs::is_directory(status)) {
            kind = &folder_kind;
        }
        if (kind == nullptr) {
            std::printf("Skipping non-mod %s%s\n", path.stem().c_str(), path.extension().c_str());
            std::fflush(stdout);
            continue;
        }
        std::printf("Opening mod %s\n", path.stem().c_str());
        std::fflush(stdout);
        std::string error_param;
        const mods::ModOpenError error =
            opener.open_path(context, path, error_param, kind->supported_content_types, kind->requires_manifest);
        if (error != mods::ModOpenError::Good) results.push_back({path, error, std::move(error_param)});
    }
    // Archives held in memory only fill in ids that the folder did not supply.
    for (const auto& [mod_id, bytes] : context.in_memory_mod_archives()) {
        if (context.is_mod_installed(mod_id)) continue;
        std::string error_param;
        const mods::ModOpenError error = opener.open_bytes(context, bytes, error_param, {}, true);
        if (error != mods::ModOpenError::Good) results.push_back({fs::path(mod_id), error, std::move(error_param)});
    }
    return results;
}

}  // namespace kestro
