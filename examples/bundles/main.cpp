// zelk-example-bundles: the sample asset bundles downloaded from a plain HTTP server through Zelk's
// AssetLoader, with a progress bar, then an asset of each shown in turn (BundleDemo).
//   zelk-example-bundles [--server URL] [--show common|stages|scenes/bonus] [--clear-cache]
//                        [--headless] [--frames N] [--screenshot FILE.png] [--data-dir DIR]
// Headless without --frames, it quits once the assets have been shown for a moment. Exit 0 when
// everything was downloaded and shown, 1 otherwise, 2 usage.
#include <cstdio>
#include <string>

#include "engine/bundle/BundleCache.h"
#include "engine/web/ServerUrl.h"
#include "examples/bundles/BundleDemo.h"
#include "examples/common/ExampleHost.h"
#include "lib/assetbundle/AssetBundleUtil.h"

int main(int argc, char** argv) {
    using Examples::BundleDemo;
    Examples::ExampleHost host("zelk-example-bundles");
    CLI::App app{"The sample asset bundles downloaded with a progress bar, then an asset of each shown."};
    app.set_help_flag("-h,--help", "print this help and exit");
    std::string server, show;
    bool clearCache = false;
    app.add_option("--server", server, "the bundle server, http://HOST:PORT/ (default: the configuration's)");
    app.add_option("--show", show, "show only this bundle's asset")
        ->check(CLI::IsMember({"common", "stages", "scenes/bonus"}));
    app.add_flag("--clear-cache", clearCache,
                 "empty the bundle cache first, so everything is downloaded again");
    host.AddOptions(app);
    if (int code = host.Parse(app, argc, argv); code != 0 || app.get_help_ptr()->count()) return code;
    if (std::string why; app.count("--server") && !Engine::Web::IsServerUrl(server, &why)) {
        std::fprintf(stderr,
                     "zelk-example-bundles: --server: '%s' %s\nTry 'zelk-example-bundles --help' for more "
                     "information.\n",
                     server.c_str(), why.c_str());
        return 2;
    }
    for (size_t i = 0; i < std::size(BundleDemo::Bundles); ++i)
        if (show == BundleDemo::Bundles[i]) BundleDemo::SetFixedView(static_cast<int>(i));
    // A moment for the crates to settle in the last view before a headless run ends.
    constexpr int ShownFrames = 90;
    BundleDemo::SetQuitAfterShownFrames(host.Headless() && !host.FramesGiven() ? ShownFrames : 0);
    const int code = host.Run([&] {
        if (app.count("--server")) Zelk::AssetBundle::AssetBundleUtil::SetResourceServerAddress(server);
        if (clearCache && !Engine::BundleCache::ClearCache())
            std::fprintf(stderr, "zelk-example-bundles: the bundle cache could not be emptied\n");
    });
    if (code != 0) return code;
    return BundleDemo::Succeeded() ? 0 : 1;
}
