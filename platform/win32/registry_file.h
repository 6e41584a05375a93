#pragma once
// The registry's file (platform-internal): its text form, where it lives and how it is
// replaced.
#include "platform/win32/win32_types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

struct RegistryValue {
    std::string name;  // empty: the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegistryKey {
    std::string path;  // components joined by '\', no leading or trailing '\'
    std::vector<RegistryValue> values;
};

struct RegistryContents {
    std::vector<RegistryKey> keys;

    // Key paths and value names compare ignoring (ASCII) case, as in Win32.
    RegistryKey* findKey(std::string_view path);
    // True for a stored key and for every key above one.
    bool keyExists(std::string_view path) const;
    RegistryKey& addKey(std::string_view path);
};

const RegistryValue* findValue(const RegistryKey& key, std::string_view name);
void setValue(RegistryKey& key, RegistryValue value);

// Lines that cannot be read are left out, so a damaged file gives missing values.
RegistryContents parseRegistry(std::string_view text);
std::string formatRegistry(const RegistryContents& contents);

// $XDG_CONFIG_HOME/lumenforge/registry.ini, or under ~/.config; empty when neither is known.
std::string registryFilePath();

// Reads the file; a missing or unreadable file is an empty registry.
RegistryContents loadRegistry(const std::string& path);
// Changes the file under an exclusive lock (registry.ini.lock beside it): load, edit, write a
// temporary file in the same folder, flush it, rename it over the old one. Nothing is written
// when the edit returns an error. Returns a Win32 error code.
LONG editRegistry(const std::string& path, const std::function<LONG(RegistryContents&)>& edit);

}  // namespace win32
