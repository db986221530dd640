// Two listeners, the first added twice; a URL ending in /stop removes both.
const recorder = host.modules.TestRecorder;
function first(event) {
    recorder.note("first " + event.url);
}
function second(event) {
    recorder.note("second " + event.url);
    if (event.url.endsWith("/stop")) {
        host.removeURLListener(first);
        host.removeURLListener(second);
        recorder.note("listeners removed");
    }
}
host.addURLListener(first);
host.addURLListener(first);
host.addURLListener(second);
recorder.note("listening");
