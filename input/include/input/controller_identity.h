#pragma once
// Controllers are recognised again across unplugging and restarts by an
// identity built from what SDL reports: the serial and the vendor, product,
// version and CRC16 of the joystick GUID. Its text form keys the controller's
// own mapping profile; its hash keys the remembered controllers, each with the
// profile it uses. In single-player-only mode new controllers wait, deferred,
// until the mode is switched off.
#include <cstdint>
#include <string>
#include <vector>

struct _SDL_GameController;

namespace kestroinput {

using GameControllerHandle = _SDL_GameController*;

struct ControllerIdentity {
    std::uint64_t hash = 0;  // 0: no identity
    std::string serial;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
    std::uint32_t crc16 = 0;
    bool operator==(const ControllerIdentity&) const = default;
};

struct RememberedController {
    ControllerIdentity identity;
    int profile = -1;
};

// XXH3-64 of the four numbers as 32-bit little-endian values, in that order.
std::uint64_t controller_identity_hash(std::uint32_t vendor, std::uint32_t product, std::uint32_t version,
                                       std::uint32_t crc16);

// The empty identity for a null handle or one without a joystick.
ControllerIdentity get_controller_identity(GameControllerHandle controller);
// "SERIAL_<serial>_VID_<vendor>_PID_<product>_VERSION_<version>_CRC16_<crc16>".
std::string make_device_profile_key(const ControllerIdentity& identity);
// The profile keyed by the identity's text, created when missing (named
// "Controller", with the controller defaults).
int get_device_profile(const ControllerIdentity& identity);
// The entry with the same hash, -1 when none.
int find_remembered_controller(const ControllerIdentity& identity);
// Records the profile of a controller: a known hash only gets the new profile.
// Returns the entry's index.
int remember_controller(const ControllerIdentity& identity, int profile);
// -1 for a null handle, an empty identity or a controller not remembered.
int get_controller_profile_for_device(GameControllerHandle controller);
// Gives each deferred identity its device profile and remembers it, then
// forgets them.
void apply_deferred_controllers();

// A controller was plugged in: unless it is remembered already, it gets its
// device profile and is remembered, or waits while the program is in
// single-player-only mode. A controller without identity is left alone.
void note_controller_added(const ControllerIdentity& identity);

// Copies for the controls file and the UI.
std::vector<RememberedController> remembered_controllers();
std::vector<ControllerIdentity> deferred_controllers();

}  // namespace kestroinput
