/*
 * Builds a toolkit window for one dialog from the window table's records: each child control of
 * the dialog gets a widget, placed in a GtkFixed at the control's rectangle and styled by a sheet
 * scoped to the window's class. The host calls show once, then mirrorControls on each turn of its
 * loop. mirrorControls copies each control's visibility, enabled state, text, combo entries and
 * selection, and owner-drawn pixels onto its widget. Signals go the other way: clicks, combo
 * changes, the close button and keys become BM_CLICK, chooseComboItem, WM_CLOSE and WM_COMMAND.
 * The mirroring_ flag keeps signals that mirroring itself raises from being sent back as user
 * actions.
 */
#include "platform/win32/gtk_dialog_window.h"

#include "platform/win32/controls.h"
#include "platform/win32/dialog.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/message.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_table.h"

#include <algorithm>

namespace win32 {
namespace {

// The window carries this style class (added in the constructor), and every selector of styleSheet
// is scoped to it.
constexpr char kStyleClass[] = "lumenforge-dialog";
// The low bits of a BUTTON control's style give its kind.
constexpr DWORD kButtonKindMask = 0x0F;

// A control text's "&" marks its mnemonic and "&&" is a plain "&"; the toolkit marks with "_".
std::string mnemonicText(const std::string& text)
{
    std::string out;
    // Worked example: "Save && &Quit" becomes "Save & _Quit", and "a_b" becomes "a__b" so the
    // toolkit shows a literal underscore; a lone "&" at the very end becomes "_".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (text[i] == '&') {
            out += '_';
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The template's font for every widget of the window, and compact widgets, so that controls
// fit the rectangles the template gives them.
std::string styleSheet(const DialogTemplate& layout)
{
    std::string face = layout.fontName.empty() ? "Sans" : layout.fontName;
    // Quotes, backslashes and newlines are dropped so the face cannot end the quoted CSS string
    // early; an empty name falls back to "Sans" and a non-positive size falls back to 8 points.
    face.erase(std::remove_if(face.begin(), face.end(), [](char c) { return c == '"' || c == '\\' || c == '\n'; }),
               face.end());
    const int points = layout.pointSize > 0 ? layout.pointSize : 8;
    const std::string scope = std::string(".") + kStyleClass;
    // For face "Tahoma" at 8 points this gives a font rule for the class and all its descendants,
    // plus a button rule that shrinks padding and minimum height.
    return scope + ", " + scope + " * { font-family: \"" + face + "\"; font-size: " + std::to_string(points) +
           "pt; }\n" + scope + " button { padding: 1px 6px; min-height: 0; }\n";
}

// Reads a combo control's entries through its own CB_ messages, in index order.
std::vector<std::string> comboItems(HWND combo)
{
    std::vector<std::string> items;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The buffer has one extra byte for the terminator; a negative length or a failed read
        // leaves an empty entry.
        std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        if (length < 0 ||
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data())) < 0)
            text.clear();
        // Trims the string at the first NUL, so the entry holds exactly what was written and not
        // the padding.
        text.resize(std::char_traits<char>::length(text.c_str()));
        items.push_back(text);
    }
    return items;
}

// One CSS provider for the process; show adds it to the default screen once and reloads it with
// each window's sheet, so the most recently shown window's sheet is the one in effect.
GtkCssProvider*& dialogStyle()
{
    static GtkCssProvider* provider = nullptr;
    return provider;
}

}  // namespace

DialogWindow::DialogWindow(HWND dialog, const DialogTemplate& layout) : dialog_(dialog), styleSheet_(styleSheet(layout))
{
    // The dialog must be in the window table; its record gives the title and, through its
    // rectangle, the size of the fixed container.
    const WindowRecord* record = findWindow(dialog);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), record->text.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), kStyleClass);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top);
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    // Only WS_CHILD windows whose parent is this dialog get widgets, taken in liveWindows order;
    // controls_ keeps that order, and the mnemonic links and the first-focus search in show depend
    // on it.
    for (HWND child : liveWindows()) {
        const WindowRecord* control = findWindow(child);
        if (control->parent == dialog && (control->style & WS_CHILD))
            addControl(child, fixed);
    }
    // This runs after every control exists, because a label links to a control that comes after
    // it.
    linkMnemonicLabels();

    // The handlers receive this, so the DialogWindow must outlive the widget; the destructor's
    // close destroys the widget first.
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
}

DialogWindow::~DialogWindow()
{
    close();
}

void DialogWindow::addControl(HWND handle, GtkWidget* fixed)
{
    const WindowRecord* record = findWindow(handle);
    auto control = std::make_unique<Control>();
    control->handle = handle;
    // Classification: COMBOBOX is a combo, a BUTTON with BS_GROUPBOX is a frame and any other
    // BUTTON is a button; every other class is a picture when its static style is SS_OWNERDRAW and
    // a label otherwise.
    const DWORD kind = record->style & kButtonKindMask;
    if (record->className == "COMBOBOX")
        control->kind = Kind::combo;
    else if (record->className == "BUTTON")
        control->kind = kind == BS_GROUPBOX ? Kind::frame : Kind::button;
    else
        control->kind = (record->style & SS_TYPEMASK) == SS_OWNERDRAW ? Kind::picture : Kind::label;
    control->text = record->text;
    control->widget = makeWidget(*control);
    const int width = record->rect.right - record->rect.left;
    const int height = record->rect.bottom - record->rect.top;
    // A drop-down combo box's template height is that of its open list; closed, it is as tall
    // as its text needs.
    gtk_widget_set_size_request(control->widget, width, control->kind == Kind::combo ? -1 : height);
    // Positions are the control's left and top pixels inside the dialog.
    gtk_fixed_put(GTK_FIXED(fixed), control->widget, record->rect.left, record->rect.top);
    controls_.push_back(std::move(control));
}

GtkWidget* DialogWindow::makeWidget(Control& control)
{
    const std::string text = mnemonicText(control.text);
    switch (control.kind) {
    case Kind::frame:
        return gtk_frame_new(control.text.empty() ? nullptr : control.text.c_str());
    case Kind::label: {
        GtkWidget* label = gtk_label_new_with_mnemonic(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_widget_set_valign(label, GTK_ALIGN_START);
        return label;
    }
    case Kind::picture: {
        GtkWidget* area = gtk_drawing_area_new();
        // The draw handler holds the Control's address, which stays valid as controls_ grows
        // because each Control lives in its own unique_ptr.
        g_signal_connect(area, "draw", G_CALLBACK(onDrawPicture), &control);
        return area;
    }
    case Kind::button: {
        GtkWidget* button = gtk_button_new_with_mnemonic(text.c_str());
        // Buttons and combos pass the window instead, and findControl maps the signalling widget
        // back to its control.
        g_signal_connect(button, "clicked", G_CALLBACK(onClicked), this);
        // window_ already exists here, because the constructor creates it before adding controls,
        // so the default button can be registered.
        if ((findWindow(control.handle)->style & kButtonKindMask) == BS_DEFPUSHBUTTON) {
            gtk_widget_set_can_default(button, TRUE);
            gtk_window_set_default(GTK_WINDOW(window_), button);
        }
        return button;
    }
    case Kind::combo: {
        GtkWidget* combo = gtk_combo_box_text_new();
        g_signal_connect(combo, "changed", G_CALLBACK(onComboChanged), this);
        return combo;
    }
    }
    return nullptr;
}

// A label's mnemonic moves the focus to the next control that takes it, as in Win32 dialogs.
void DialogWindow::linkMnemonicLabels()
{
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->kind != Kind::label)
            continue;
        for (std::size_t next = i + 1; next < controls_.size(); ++next) {
            // Example: with a label, then a frame without WS_TABSTOP, then a combo with it, the
            // label's mnemonic focuses the combo; a label with no later tab stop stays unlinked.
            if (findWindow(controls_[next]->handle)->style & WS_TABSTOP) {
                gtk_label_set_mnemonic_widget(GTK_LABEL(controls_[i]->widget), controls_[next]->widget);
                break;
            }
        }
    }
}

void DialogWindow::show()
{
    GtkCssProvider*& style = dialogStyle();
    if (!style) {
        style = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // The sheet is reloaded each time, because the font can differ from one dialog template to the
    // next.
    gtk_css_provider_load_from_data(style, styleSheet_.c_str(), -1, nullptr);
    gtk_widget_show_all(window_);
    // Mirroring comes before the focus search so the widgets already reflect the controls; the
    // search itself reads the style bits directly.
    mirrorControls();
    for (const auto& control : controls_) {
        const DWORD style = findWindow(control->handle)->style;
        // The first control in creation order that is a tab stop, visible and enabled gets the
        // focus.
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
            gtk_widget_grab_focus(control->widget);
            break;
        }
    }
    gtk_window_present(GTK_WINDOW(window_));
}

void DialogWindow::close()
{
    // close can run twice (from the host and then from the destructor); the second call does
    // nothing.
    if (!window_)
        return;
    gtk_widget_destroy(window_);
    window_ = nullptr;
    // Control records are freed only after the widgets whose handlers hold their addresses are
    // destroyed.
    controls_.clear();
}

void DialogWindow::mirrorControls()
{
    mirroring_ = true;
    for (const auto& control : controls_) {
        // A control whose window has been destroyed is skipped, and its widget keeps its last
        // mirrored state.
        if (IsWindow(control->handle))
            mirror(*control);
    }
    mirroring_ = false;
}

void DialogWindow::mirror(Control& control)
{
    const WindowRecord* record = findWindow(control.handle);
    gtk_widget_set_visible(control.widget, (record->style & WS_VISIBLE) != 0);
    gtk_widget_set_sensitive(control.widget, (record->style & WS_DISABLED) == 0);
    // Text reaches the toolkit only when it changed since the last mirror; combos and pictures
    // have no text to update here.
    if (record->text != control.text) {
        control.text = record->text;
        const std::string text = mnemonicText(control.text);
        if (control.kind == Kind::label)
            gtk_label_set_text_with_mnemonic(GTK_LABEL(control.widget), text.c_str());
        else if (control.kind == Kind::button)
            gtk_button_set_label(GTK_BUTTON(control.widget), text.c_str());
        else if (control.kind == Kind::frame)
            gtk_frame_set_label(GTK_FRAME(control.widget), control.text.empty() ? nullptr : control.text.c_str());
    }
    if (control.kind == Kind::combo)
        mirrorCombo(control);
    else if (control.kind == Kind::picture)
        mirrorPicture(control);
}

void DialogWindow::mirrorCombo(Control& control)
{
    std::vector<std::string> items = comboItems(control.handle);
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(control.widget);
    // The toolkit list is rebuilt only when the entries differ, and removing the entries can raise
    // "changed", which mirroring_ mutes.
    if (items != control.items) {
        gtk_combo_box_text_remove_all(combo);
        for (const std::string& item : items)
            gtk_combo_box_text_append_text(combo, item.c_str());
        control.items = std::move(items);
    }
    // A selection of -1 clears the active entry, because the toolkit treats -1 the same way.
    const int selection = static_cast<int>(SendMessageA(control.handle, CB_GETCURSEL, 0, 0));
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != selection)
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selection);
}

// The picture is what the control's owner drew into its surface (WM_DRAWITEM through GDI).
void DialogWindow::mirrorPicture(Control& control)
{
    // Any pending paint is done first, so the owner's drawing is in the surface before it is
    // copied.
    UpdateWindow(control.handle);
    std::optional<SurfacePixels> surface = windowSurfacePixels(control.handle);
    // No surface keeps the last picture; identical pixels and width skip both the copy and the
    // redraw.
    if (!surface || (surface->pixels == control.pixels && surface->width == control.pixelWidth))
        return;
    control.pixels = std::move(surface->pixels);
    control.pixelWidth = surface->width;
    control.pixelHeight = surface->height;
    gtk_widget_queue_draw(control.widget);
}

DialogWindow::Control* DialogWindow::findControl(const GtkWidget* widget)
{
    // A linear search; it returns nullptr for a widget that belongs to no control, such as a null
    // focus.
    for (const auto& control : controls_) {
        if (control->widget == widget)
            return control.get();
    }
    return nullptr;
}

bool DialogWindow::pressDefaultButton()
{
    for (const auto& control : controls_) {
        const WindowRecord* record = findWindow(control->handle);
        // The first BS_DEFPUSHBUTTON in creation order is clicked; if there is none, the result is
        // false.
        if (control->kind == Kind::button && (record->style & kButtonKindMask) == BS_DEFPUSHBUTTON) {
            SendMessageA(control->handle, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

void DialogWindow::onClicked(GtkButton* button, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    const Control* control = window->findControl(GTK_WIDGET(button));
    // A click is forwarded only when it came from the user and not from mirroring.
    if (!window->mirroring_ && control)
        SendMessageA(control->handle, BM_CLICK, 0, 0);
}

void DialogWindow::onComboChanged(GtkComboBox* combo, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    const Control* control = window->findControl(GTK_WIDGET(combo));
    if (window->mirroring_ || !control)
        return;
    const int chosen = gtk_combo_box_get_active(combo);
    // When nothing is active the value is -1, and that change is not forwarded.
    if (chosen >= 0)
        chooseComboItem(control->handle, chosen);
    // Mirrors at once so whatever the dialog changed in response appears without waiting for the
    // next loop turn; mirroring_ keeps the set_active inside this from re-entering as a user
    // change.
    window->mirrorControls();
}

// The window manager's close button is the dialog's close command.
gboolean DialogWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    SendMessageA(static_cast<DialogWindow*>(self)->dialog_, WM_CLOSE, 0, 0);
    // Returning TRUE stops the toolkit from destroying the window; the dialog decides what to do
    // with WM_CLOSE.
    return TRUE;
}

// The dialog manager's keys: Esc is the IDCANCEL command; Enter presses the focused push
// button, or else the default one. Other keys go to the focused widget.
gboolean DialogWindow::onKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    // A key held with any modifier of the default accelerator mask goes to the toolkit, so its
    // accelerators and mnemonics keep working.
    if (event->state & gtk_accelerator_get_default_mod_mask())
        return FALSE;
    if (event->keyval == GDK_KEY_Escape) {
        // Sent as if the Cancel button had been clicked, with that control's handle as lParam.
        SendMessageA(window->dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window->dialog_, IDCANCEL)));
        return TRUE;
    }
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    // A focused widget that is not a button, such as a combo, does not take Enter; the default
    // button does.
    const Control* focused = window->findControl(gtk_window_get_focus(GTK_WINDOW(window->window_)));
    if (focused && focused->kind == Kind::button) {
        SendMessageA(focused->handle, BM_CLICK, 0, 0);
        return TRUE;
    }
    // With no default button, FALSE lets the focused widget handle Enter itself.
    return window->pressDefaultButton() ? TRUE : FALSE;
}

gboolean DialogWindow::onDrawPicture(GtkWidget*, cairo_t* cairo, gpointer data)
{
    auto* control = static_cast<Control*>(data);
    // Before the first surface copy there is nothing to paint, and FALSE leaves the area to
    // default drawing.
    if (control->pixels.empty())
        return FALSE;
    // Cairo's RGB24 pixel is the same 0x00RRGGBB word the surface holds.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(control->pixels.data()), CAIRO_FORMAT_RGB24, control->pixelWidth,
        control->pixelHeight, control->pixelWidth * 4);
    // The image wraps control->pixels without copying; each row is pixelWidth * 4 bytes (400 for a
    // 100-pixel row), and the image is destroyed right after painting because it borrows that
    // vector.
    cairo_set_source_surface(cairo, image, 0, 0);
    cairo_paint(cairo);
    cairo_surface_destroy(image);
    return TRUE;
}

}  // namespace win32
