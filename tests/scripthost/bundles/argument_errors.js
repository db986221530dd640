// Wrong arguments throw a TypeError in the calling script; right ones reach the module.
const recorder = host.modules.TestRecorder;
const geocoder = host.modules.TestGeocoder;
function attempt(label, call) {
    try {
        call();
        recorder.note(label + ": no error");
    } catch (error) {
        recorder.note(label + ": " + (error instanceof TypeError ? "TypeError " : "other ") + error.message);
    }
}
attempt("too few", () => geocoder.getTimeZone(1));
attempt("too many", () => recorder.note("a", "b"));
attempt("string for double", () => geocoder.getTimeZone("north", 2));
attempt("number for BOOL", () => recorder.flag(1));
attempt("fraction for NSInteger", () => recorder.count(1.5));
attempt("number for NSString", () => recorder.note(5));
attempt("array for NSDictionary", () => recorder.echo([1]));
attempt("function inside", () => recorder.echo({ f: function () {} }));
attempt("cycle", () => {
    const cyclic = {};
    cyclic.self = cyclic;
    recorder.echo(cyclic);
});
recorder.flag(true);
recorder.count(-42);
recorder.note(null);
recorder.note("arguments done");
