/*
 * Implements the HKEY_CURRENT_USER registry calls over a registry file. Handles are entries in a
 * static table that maps a made-up handle value to a key path and the access it was opened with.
 * Keys and values live only in the file, which queries load and changes edit through editRegistry.
 * The other predefined roots are recognised only so each call can return a fixed error for them.
 */
#include "platform/win32/registry.h"

#include "platform/win32/registry_file.h"

#include <cstring>
#include <map>

namespace win32 {
namespace {

struct OpenKey {
    std::string path;  // empty: the root of HKEY_CURRENT_USER
    REGSAM access = 0;
};

struct KeyTable {
    std::map<std::uintptr_t, OpenKey> keys;
    // Handles start at 0x3000 and step by 4 and are never reused after closing, so a stale handle
    // fails lookup instead of naming a newer key.
    std::uintptr_t nextHandle = 0x3000;
};

KeyTable& keyTable()
{
    static KeyTable table;
    return table;
}

// The key a handle names: HKEY_CURRENT_USER itself or an opened key. Null for other roots
// and unknown handles.
const OpenKey* findOpenKey(HKEY key)
{
    static const OpenKey currentUserRoot{"", KEY_ALL_ACCESS};
    if (key == HKEY_CURRENT_USER)
        return &currentUserRoot;
    const auto& keys = keyTable().keys;
    const auto found = keys.find(reinterpret_cast<std::uintptr_t>(key));
    return found == keys.end() ? nullptr : &found->second;
}

bool isOtherRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// Joins a parent path and a sub-key; false for a malformed sub-key (empty components, a
// leading backslash, control characters).
bool joinPath(const std::string& parent, LPCSTR subKey, std::string& path)
{
    path = parent;
    if (!subKey || !*subKey)
        return true;
    const std::string_view sub(subKey);
    // Rejects a leading backslash, and two backslashes in a row, which would make an empty
    // component.
    if (sub.front() == '\\' || sub.find("\\\\") != std::string_view::npos)
        return false;
    for (unsigned char c : sub) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    // A trailing backslash is tolerated, as Win32 does.
    const std::string_view trimmed = sub.back() == '\\' ? sub.substr(0, sub.size() - 1) : sub;
    if (!path.empty())
        path += '\\';
    path += trimmed;
    return true;
}

HKEY addOpenKey(OpenKey key)
{
    KeyTable& table = keyTable();
    const std::uintptr_t handle = table.nextHandle;
    table.nextHandle += 4;
    table.keys.emplace(handle, std::move(key));
    return reinterpret_cast<HKEY>(handle);
}

}  // namespace
}  // namespace win32

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (win32::isOtherRoot(key))
        return ERROR_FILE_NOT_FOUND;
    const win32::OpenKey* parent = win32::findOpenKey(key);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    std::string path;
    if (!win32::joinPath(parent->path, subKey, path))
        return ERROR_FILE_NOT_FOUND;
    // The root path always opens; any other path must already be in the file.
    if (!path.empty() && !win32::loadRegistry(win32::registryFilePath()).keyExists(path))
        return ERROR_FILE_NOT_FOUND;
    *result = win32::addOpenKey({path, access});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*, PHKEY result,
                     LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (win32::isOtherRoot(key))
        return ERROR_ACCESS_DENIED;
    const win32::OpenKey* parent = win32::findOpenKey(key);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    std::string path;
    // An empty result, meaning no sub-key under the root, is refused because the root cannot be
    // created.
    if (!win32::joinPath(parent->path, subKey, path) || path.empty())
        return ERROR_INVALID_PARAMETER;
    // Volatile and non-volatile keys alike are stored: the file is the only storage there is.
    bool created = false;
    const LONG stored = win32::editRegistry(win32::registryFilePath(), [&](win32::RegistryContents& contents) {
        // Checked inside the edit so that the disposition matches the contents that are actually
        // written.
        created = !contents.keyExists(path);
        contents.addKey(path);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
    if (stored != ERROR_SUCCESS)
        return stored;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = win32::addOpenKey({path, access});
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    const win32::OpenKey* open = win32::findOpenKey(key);
    if (!open)
        return win32::isOtherRoot(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
    // The rights come from the open or create call, so a key opened without KEY_QUERY_VALUE cannot
    // be read even though the file holds the value.
    if (!(open->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    win32::RegistryContents contents = win32::loadRegistry(win32::registryFilePath());
    const win32::RegistryKey* stored = contents.findKey(open->path);
    // A null value name means the default value, stored under the empty name.
    const win32::RegistryValue* value = stored ? win32::findValue(*stored, valueName ? valueName : "") : nullptr;
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    const DWORD length = static_cast<DWORD>(value->data.size());
    // Without a size pointer there can be no buffer (that case was refused above), so only the
    // type is reported.
    if (!size)
        return ERROR_SUCCESS;
    // A 10-byte value asked for with an 8-byte buffer returns ERROR_MORE_DATA, sets *size to 10
    // and leaves the buffer untouched. With a null buffer, *size simply receives the length.
    if (data && *size < length) {
        *size = length;
        return ERROR_MORE_DATA;
    }
    if (data && length > 0)
        std::memcpy(data, value->data.data(), length);
    *size = length;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    const win32::OpenKey* open = win32::findOpenKey(key);
    if (!open)
        return win32::isOtherRoot(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    if (!(open->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    // Values cannot be set on the root itself, only on keys below it.
    if ((!data && size > 0) || open->path.empty())
        return ERROR_INVALID_PARAMETER;
    win32::RegistryValue value;
    value.name = valueName ? valueName : "";
    value.type = type;
    if (size > 0)
        value.data.assign(data, data + size);
    const std::string path = open->path;
    return win32::editRegistry(win32::registryFilePath(), [&](win32::RegistryContents& contents) {
        // addKey is used rather than findKey so the key is present in the written file even if it
        // was missing from it.
        win32::setValue(contents.addKey(path), std::move(value));
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegCloseKey(HKEY key)
{
    // Predefined roots are not in the table, and closing one succeeds without doing anything.
    if (key == HKEY_CURRENT_USER || win32::isOtherRoot(key))
        return ERROR_SUCCESS;
    // erase returns the number of entries removed, so closing the same handle twice fails the
    // second time with ERROR_INVALID_HANDLE.
    return win32::keyTable().keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
