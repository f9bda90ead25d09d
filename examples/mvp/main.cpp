// zelk-example-mvp: a counter screen built model-view-presenter: the model a reactive property
// (CounterModel), the view the engine's interface widgets (CounterView and the scene Counter), the
// presenter the subscriptions between them (CounterPresenter). Click - and + (or drag the slider);
// each change of the count is written to standard output as "count N".
//   zelk-example-mvp [--headless] [--frames N] [--screenshot FILE.png] [--input FILE]
#include "examples/common/ExampleHost.h"

int main(int argc, char** argv) {
    Examples::ExampleHost host("zelk-example-mvp");
    CLI::App app{
        "A counter screen: model (a reactive property), view (interface widgets), presenter "
        "(subscriptions)."};
    app.set_help_flag("-h,--help", "print this help and exit");
    host.AddOptions(app);
    if (int code = host.Parse(app, argc, argv); code != 0 || app.get_help_ptr()->count()) return code;
    return host.Run();
}
