#include "input/controls_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "input/controller_identity.h"
#include "input/profiles.h"
#include "kestro/files.h"

namespace kestroinput {

namespace {

using json = nlohmann::json;

constexpr auto kControllerKind = static_cast<std::int32_t>(DeviceKind::Controller);
constexpr auto kKeyboardKind = static_cast<std::int32_t>(DeviceKind::Keyboard);

// Members of the wrong JSON type count as missing: a hand-edited file must
// not end the program.
const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string string_member(const json& object, const char* name) {
    const json* m = member(object, name);
    return m && m->is_string() ? m->get<std::string>() : std::string{};
}

bool parse_json_text(const std::optional<std::string>& text, json& value) {
    if (!text) return false;
    try {
        std::istringstream stream(*text);
        stream >> value;  // the first value; whatever follows it is not read
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// Only regular files of a sane size are read: a folder, a pipe or a device
// in the file's place gives the backup, then the defaults.
bool read_controls_file(const std::filesystem::path& path, json& value) {
    if (parse_json_text(kestro::read_app_file_text(path), value)) return true;
    return parse_json_text(kestro::read_app_file_text(kestro::append_path_suffix(path, ".bak")), value);
}

bool write_controls_file(const std::filesystem::path& path, const json& value) {
    std::ofstream out;
    kestro::open_temp_output(out, path, std::ios::out);
    if (!out.is_open()) return false;
    out << value.dump(4);
    out.close();
    if (out.fail()) return false;
    return kestro::commit_temp_output(path);
}

json binding_to_json(const InputBinding& b) { return {{"input_type", b.input_type}, {"input_id", b.input_id}}; }

// A binding element; false when it is not one (not an object, a member
// missing or of another type).
bool binding_from_json(const json& element, InputBinding& out) {
    const json* type = member(element, "input_type");
    const json* id = member(element, "input_id");
    if (type == nullptr || !type->is_number() || id == nullptr || !(id->is_number() || id->is_boolean())) return false;
    if (type->is_number_float()) {
        const double t = std::trunc(type->get<double>());
        out.input_type = std::isfinite(t) && t >= 0 && t <= 4294967295.0 ? static_cast<std::uint32_t>(t) : 0;
    } else {
        out.input_type = static_cast<std::uint32_t>(type->get<std::int64_t>());
    }
    if (id->is_boolean()) {
        out.input_id = id->get<bool>() ? 1 : 0;
    } else if (id->is_number_float()) {
        const double v = std::trunc(id->get<double>());
        out.input_id = std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<std::int32_t>(v) : 0;
    } else {
        out.input_id = static_cast<std::int32_t>(id->get<std::int64_t>());
    }
    return true;
}

json identity_to_json(const ControllerIdentity& id) {
    return {
        {"serial", id.serial}, {"vendor", id.vendor}, {"product", id.product}, {"version", id.version}, {"crc16", id.crc16}};
}

// False when one of the four numbers is missing or not an unsigned integer:
// such an entry names no controller.
bool identity_from_json(const json& guid, ControllerIdentity& id) {
    std::uint32_t* numbers[] = {&id.vendor, &id.product, &id.version, &id.crc16};
    const char* names[] = {"vendor", "product", "version", "crc16"};
    for (int i = 0; i < 4; ++i) {
        const json* m = member(guid, names[i]);
        if (m == nullptr || !m->is_number_integer() || m->get<std::int64_t>() < 0) return false;
        *numbers[i] = static_cast<std::uint32_t>(m->get<std::int64_t>());
    }
    id.serial = string_member(guid, "serial");
    id.hash = controller_identity_hash(id.vendor, id.product, id.version, id.crc16);
    return true;
}

void set_all_defaults(int profile, std::int32_t kind) {
    for (std::uint32_t i = 0; i < kGameInputCount; ++i) reset_input_bindings(profile, kind, static_cast<GameInput>(i));
}

bool read_profile_mappings(const json& value, int profile, std::int32_t kind, const char* name) {
    const json* mappings = member(value, name);
    if (mappings == nullptr) return false;
    for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
        const auto input = static_cast<GameInput>(i);
        const json* list = member(*mappings, get_input_enum_name(input).c_str());
        if (list != nullptr && list->is_array()) {
            for (std::size_t j = 0; j < std::min<std::size_t>(list->size(), 2); ++j) {
                InputBinding b;
                if (binding_from_json((*list)[j], b)) set_binding_slot(profile, input, static_cast<int>(j), b);
            }
            continue;
        }
        const std::vector<InputBinding>& defaults = get_default_bindings(kind, input);
        for (std::size_t j = 0; j < defaults.size() && j < 2; ++j)
            set_binding_slot(profile, input, static_cast<int>(j), defaults[j]);
    }
    return true;
}

}  // namespace

bool load_controls(const std::filesystem::path& path) {
    create_builtin_profiles();
    const int keyboard = get_default_keyboard_profile();
    const int controller = get_default_controller_profile();
    json root;
    if (!read_controls_file(path, root)) {
        set_all_defaults(keyboard, kKeyboardKind);
        set_all_defaults(controller, kControllerKind);
        return false;
    }
    if (!root.is_object() || !root.contains("version")) {
        if (!read_profile_mappings(root, keyboard, kKeyboardKind, "keyboard")) set_all_defaults(keyboard, kKeyboardKind);
        if (!read_profile_mappings(root, controller, kControllerKind, "controller"))
            set_all_defaults(controller, kControllerKind);
        return true;
    }
    const json* profiles = member(root, "profiles");
    if (profiles == nullptr || !profiles->is_array()) return false;
    for (const json& element : *profiles) {
        const std::string key = string_member(element, "key");
        const std::string name = string_member(element, "name");
        const json* device = member(element, "device");
        if (key.empty() || name.empty() || device == nullptr) continue;
        const std::int32_t kind =
            device->is_string() && device->get<std::string>() == "Keyboard" ? kKeyboardKind : kControllerKind;
        const json* custom = member(element, "custom");
        const int index = create_profile(key, name, kind, custom != nullptr && custom->is_boolean() && custom->get<bool>());
        if (!read_profile_mappings(element, index, kind, "mappings")) set_all_defaults(index, kind);
    }
    const json* controllers = member(root, "controllers");
    if (controllers == nullptr || !controllers->is_array()) return false;
    for (const json& element : *controllers) {
        const json* guid = member(element, "guid");
        const json* profile = member(element, "profile");
        if (guid == nullptr || !guid->is_object() || profile == nullptr || !profile->is_string()) continue;
        const int index = find_profile(profile->get<std::string>());
        ControllerIdentity identity;
        if (index < 0 || !identity_from_json(*guid, identity)) continue;
        remember_controller(identity, index);
    }
    return true;
}

bool write_controller_profiles(const std::filesystem::path& path) {
    json root = json::object();
    root["version"] = 3;
    json profiles = json::array();
    const int count = profile_count();
    for (int p = 0; p < count; ++p) {
        json mappings = json::object();
        for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
            const auto input = static_cast<GameInput>(i);
            mappings[get_input_enum_name(input)] = json::array(
                {binding_to_json(get_binding_slot(p, input, 0)), binding_to_json(get_binding_slot(p, input, 1))});
        }
        profiles.push_back({{"key", get_profile_key(p)},
                            {"name", get_profile_name(p)},
                            {"device", get_profile_device(p) == kKeyboardKind ? "Keyboard" : "Controller"},
                            {"custom", is_profile_custom(p)},
                            {"mappings", std::move(mappings)}});
    }
    root["profiles"] = std::move(profiles);
    json controllers = json::array();
    for (const RememberedController& r : remembered_controllers())
        controllers.push_back({{"guid", identity_to_json(r.identity)}, {"profile", get_profile_key(r.profile)}});
    root["controllers"] = std::move(controllers);
    return write_controls_file(path, root);
}

}  // namespace kestroinput
