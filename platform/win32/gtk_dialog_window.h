#pragma once
// One dialog's toolkit window (used by gtk_dialog_host.cpp only): a widget per control of the
// dialog, placed at the control's pixel rectangle. The widgets mirror the controls' state
// (texts, combo-box entries and selection, enabled and visible, the owner-drawn picture);
// what the user does to a widget becomes the control message the headless host would send.
#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

class DialogWindow {
public:
    // The template gives the font every widget is drawn with.
    DialogWindow(HWND dialog, const DialogTemplate& layout);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Maps the window centred and on top, with the focus on the first tab stop.
    void show();
    // Brings every widget up to date with its control.
    void mirrorControls();
    // Takes the window off the screen.
    void close();
    GtkWidget* widget() const { return window_; }

private:
    enum class Kind { frame, label, picture, button, combo };
    struct Control {
        HWND handle = nullptr;
        Kind kind = Kind::label;
        GtkWidget* widget = nullptr;
        std::string text;                 // the text last shown
        std::vector<std::string> items;   // combo boxes: the entries last shown
        std::vector<std::uint32_t> pixels; // the picture: 0x00RRGGBB rows from the top
        int pixelWidth = 0;
        int pixelHeight = 0;
    };

    void addControl(HWND handle, GtkWidget* fixed);
    GtkWidget* makeWidget(Control& control);
    void linkMnemonicLabels();
    void mirror(Control& control);
    void mirrorCombo(Control& control);
    void mirrorPicture(Control& control);
    bool pressDefaultButton();

    static void onClicked(GtkButton* button, gpointer self);
    static void onComboChanged(GtkComboBox* combo, gpointer self);
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean onDrawPicture(GtkWidget* area, cairo_t* cairo, gpointer control);

    Control* findControl(const GtkWidget* widget);

    HWND dialog_;
    std::string styleSheet_;
    GtkWidget* window_ = nullptr;
    std::vector<std::unique_ptr<Control>> controls_;  // in creation order, which is tab order
    bool mirroring_ = false;  // widget signals raised while mirroring are not the user's
};

}  // namespace win32
