// The graphical dialog host on GTK 3 (dialog_host.h): opening the toolkit, measuring the
// template's font, and the modal loop that shows the dialog's window until EndDialog. The
// widgets that mirror the controls live in gtk_dialog_window.cpp.
#include "platform/win32/dialog_host.h"

#include "platform/win32/gtk_dialog_window.h"
#include "platform/win32/monitors.h"

#include <gtk/gtk.h>

namespace win32 {
namespace {

// How often the loop wakes without toolkit events, to pump the dialog's own messages (a
// termination request among them).
constexpr guint kPumpIntervalMs = 25;

enum class Toolkit { untried, open, unavailable };

Toolkit& toolkit()
{
    static Toolkit state = Toolkit::untried;
    return state;
}

gboolean keepWaking(gpointer)
{
    return G_SOURCE_CONTINUE;
}

// Lets queued toolkit work (unmapping, destruction) reach the display server.
void settleToolkit()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
}

void rememberMonitorOf(GtkWidget* window)
{
    GdkWindow* surface = gtk_widget_get_window(window);
    if (!surface)
        return;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), surface);
    if (!monitor)
        return;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    rememberDialogMonitor(RECT{area.x, area.y, area.x + area.width, area.y + area.height});
}

}  // namespace

bool graphicalDialogsAvailable()
{
    if (toolkit() == Toolkit::untried) {
        // The program's locale stays "C": numbers are read and written the same on every
        // machine.
        gtk_disable_setlocale();
        toolkit() = gtk_init_check(nullptr, nullptr) ? Toolkit::open : Toolkit::unavailable;
    }
    return toolkit() == Toolkit::open;
}

DialogBaseUnits measureDialogFont(const std::string& face, int pointSize)
{
    // The average character is measured over the 52 Latin letters, as Win32 measures it.
    PangoContext* context = gdk_pango_context_get();
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, face.c_str());
    pango_font_description_set_size(font, pointSize * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    return DialogBaseUnits{(width / 26 + 1) / 2, height};
}

void runGraphicalDialog(HWND dialog, const DialogTemplate& layout, const ModalLoop& loop)
{
    DialogWindow window(dialog, layout);
    window.show();
    const guint wake = g_timeout_add(kPumpIntervalMs, keepWaking, nullptr);
    while (!loop.ended()) {
        g_main_context_iteration(nullptr, TRUE);
        loop.pumpMessages();
        if (!loop.ended())
            window.mirrorControls();
    }
    g_source_remove(wake);
    rememberMonitorOf(window.widget());
    window.close();
    settleToolkit();
}

}  // namespace win32
