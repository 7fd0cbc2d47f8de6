/*
 * Runs GTK's native file chooser from inside the host's own loop. choose() starts GTK if needed,
 * shows the dialog and returns at once; pump() then runs GTK's events, and the response signal
 * reaches finish() from there, which releases the dialog and calls the callback. The pick number
 * ties a dismissal to one particular dialog, and a non-null dialog pointer means that a chooser is
 * open.
 */
#include "runtime/host/DesktopChooser.h"

#include "runtime/core/Log.h"

#include <gtk/gtk.h>

#include <utility>

namespace rt {

struct DesktopChooser::Impl {
    bool tried = false;
    bool ready = false;
    GtkFileChooserNative* dialog = nullptr;
    std::uint64_t pick = 0;  // the open dialog's
    std::uint64_t picks = 0;
    Chosen chosen;

    bool start()
    {
        // There is one attempt per chooser object: a failure is remembered, and later picks are
        // refused without trying again.
        if (!tried) {
            tried = true;
            // The app formats numbers in the C locale; GTK must not switch it.
            gtk_disable_setlocale();
            // Unlike gtk_init(), this returns false when there is no display instead of ending the
            // process.
            ready = gtk_init_check(nullptr, nullptr);
        }
        return ready;
    }

    static void onResponse(GtkNativeDialog* native, gint response, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        std::optional<std::filesystem::path> file;
        if (response == GTK_RESPONSE_ACCEPT) {
            // The name is null when the choice has no local path, which then counts as nothing
            // chosen. The string belongs to the caller, hence the g_free().
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
                file = std::filesystem::path(name);
                g_free(name);
            }
        }
        self->finish(std::move(file));
    }

    void finish(std::optional<std::filesystem::path> file)
    {
        if (dialog) {
            g_object_unref(dialog);
            dialog = nullptr;
        }
        pick = 0;
        // The dialog and the pick number are cleared before the callback runs, so the callback can
        // open the next chooser itself.
        if (auto done = std::exchange(chosen, {}))
            done(std::move(file));
    }
};

DesktopChooser::DesktopChooser() : impl_(std::make_unique<Impl>()) {}

DesktopChooser::~DesktopChooser() { dismiss(impl_->pick); }

void DesktopChooser::dismiss(std::uint64_t pick)
{
    // An outdated number does nothing: once pick 1 is answered and pick 2 is open, dismiss(1)
    // leaves pick 2 alone.
    if (pick == 0 || pick != impl_->pick)
        return;
    // The callback goes first, so nothing can be answered while the dialog is being destroyed.
    impl_->chosen = {};
    impl_->pick = 0;
    if (GtkFileChooserNative* dialog = std::exchange(impl_->dialog, nullptr)) {
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
        g_object_unref(dialog);
    }
}

std::uint64_t DesktopChooser::choose(const std::filesystem::path& startDir, Chosen chosen)
{
    // start() is not reached while a dialog is open, and an open dialog implies that GTK is ready.
    // The log line below is thus written for a failed start and not for a second pick.
    if (impl_->dialog || !impl_->start()) {
        if (!impl_->ready)
            Log::write("no file chooser");
        chosen(std::nullopt);
        return 0;
    }
    impl_->chosen = std::move(chosen);
    // Counting up before use makes the first pick 1, which keeps 0 free to mean that no dialog is
    // open.
    impl_->pick = ++impl_->picks;
    impl_->dialog = gtk_file_chooser_native_new("Choose a photo", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
                                                "_Cancel");
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "PNG and JPEG pictures");
    gtk_file_filter_add_mime_type(filter, "image/png");
    gtk_file_filter_add_mime_type(filter, "image/jpeg");
    // A file passes the filter when one of its rules matches, so the name patterns also admit
    // pictures whose MIME type is not recognised.
    gtk_file_filter_add_pattern(filter, "*.png");
    gtk_file_filter_add_pattern(filter, "*.jpg");
    gtk_file_filter_add_pattern(filter, "*.jpeg");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(impl_->dialog), filter);
    if (!startDir.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(impl_->dialog), startDir.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(impl_->dialog), FALSE);
    g_signal_connect(impl_->dialog, "response", G_CALLBACK(&Impl::onResponse), impl_.get());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(impl_->dialog));
    return impl_->pick;
}

bool DesktopChooser::isOpen() const { return impl_->dialog != nullptr; }

void DesktopChooser::pump()
{
    if (!impl_->dialog)
        return;
    // FALSE keeps an iteration from blocking, and the loop ends when nothing is ready. The
    // callback given to choose() can run inside this loop.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace rt
