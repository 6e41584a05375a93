#pragma once
// The executable's own resources, by number. Icons and bitmaps: the executable registers them
// from image files (BMP, PNG, ...) before it needs them, typically from a static initialiser
// in a generated source file; LoadIconA and LoadBitmapA then find them. Dialog templates:
// dialog 101 ("Settings") is built in (dialog_templates.cpp); others may be registered.
#include "platform/win32/win32_types.h"

#include <span>
#include <string>
#include <vector>

namespace win32 {

enum class ResourceKind { icon, bitmap };

// Copies the image file's bytes; a later registration of the same kind and id replaces it.
void registerResource(ResourceKind kind, WORD id, std::span<const BYTE> imageFile);
// The registered bytes, or an empty span.
std::span<const BYTE> findResource(ResourceKind kind, WORD id);

// One control of a dialog template. Positions and sizes are in dialog units (a quarter of the
// font's average character width, an eighth of its height).
struct DialogItemTemplate {
    std::string className;  // "BUTTON", "STATIC", "COMBOBOX"
    std::string text;
    int id = -1;
    DWORD style = 0;  // WS_CHILD is implied
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct DialogTemplate {
    std::string caption;
    DWORD style = 0;
    int width = 0;
    int height = 0;
    std::string fontName;
    int pointSize = 8;
    std::vector<DialogItemTemplate> items;
};

void registerDialogTemplate(WORD id, DialogTemplate dialog);
// The template, or null.
const DialogTemplate* findDialogTemplate(WORD id);

}  // namespace win32
