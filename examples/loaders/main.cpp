// zelk-example-loaders: the resource-loader combinators loading the same picture from a loaded
// bundle, the streaming-assets folder (through AssetLoader) and the built-in resources, shared by
// a reference-counting loader and released with the last handle (LoaderDemo).
//   zelk-example-loaders [--headless] [--frames N] [--screenshot FILE.png] [--data-dir DIR]
// Headless without --frames, it quits after one tour. Exit 0 when every step held, 1 when one did
// not (or it could not start), 2 usage.
#include "examples/common/ExampleHost.h"
#include "examples/loaders/LoaderDemo.h"

int main(int argc, char** argv) {
    using Examples::LoaderDemo;
    Examples::ExampleHost host("zelk-example-loaders");
    CLI::App app{
        "One picture from a bundle, the streaming-assets folder and the built-in resources, through composed "
        "loaders."};
    app.set_help_flag("-h,--help", "print this help and exit");
    host.AddOptions(app);
    if (int code = host.Parse(app, argc, argv); code != 0 || app.get_help_ptr()->count()) return code;
    LoaderDemo::SetQuitAfterTour(host.Headless() && !host.FramesGiven());
    if (int code = host.Run(); code != 0) return code;
    return LoaderDemo::Succeeded() ? 0 : 1;
}
