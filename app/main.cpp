// The product's entry point: the root view of the application on whichever host runs it.
#include "app/AppMain.h"
#include "app/ToviraMobile.h"
#include "runtime/core/Loop.h"
#include "runtime/host/DesktopChooser.h"

int main(int argc, char** argv)
{
    // The desktop's picture chooser, pumped from the window's frames while it is open.
    const tovira::ChooserMaker chooser = [](rt::Loop& loop) -> rt::DesktopPhotoSources::Chooser {
        auto gtk = std::make_shared<rt::DesktopChooser>();
        auto pump = std::make_shared<rt::ScopedConnection>(
            loop.onFrame([weak = std::weak_ptr<rt::DesktopChooser>(gtk)] {
                if (auto g = weak.lock())
                    g->pump();
            }));
        return [gtk, pump](const std::filesystem::path& dir,
                           std::function<void(std::optional<std::filesystem::path>)> chosen) {
            const std::uint64_t pick = gtk->choose(dir, std::move(chosen));
            return [weak = std::weak_ptr<rt::DesktopChooser>(gtk), pick] {
                if (auto g = weak.lock())
                    g->dismiss(pick);
            };
        };
    };
    return tovira::runApp(argc, argv, [] { return std::make_shared<tovira::ToviraMobile>(); }, chooser,
                          tovira::ToviraMobile::firstSymbols());
}
