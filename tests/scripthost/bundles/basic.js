// Registers the root component and reaches modules by their derived names.
const recorder = host.modules.TestRecorder;
host.registerComponent("Test", function (props) {
    recorder.note("component ran with " + JSON.stringify(props));
});
host.modules.TestRegisteredModule.hello();
host.modules.TestPrefixed.hello();
host.modules.HookName.hello();
recorder.note("modules: " + Object.keys(host.modules).filter((name) => name.startsWith("Test") || name === "HookName").sort().join(","));
recorder.note("kinds: " + typeof host.modules.TestRecorder.note + " " + (host.modules.TestRecorder.resolveWith("string") instanceof Promise) + " " + host.modules.TestRecorder.note("note answers") + " " + Object.keys(host.modules.TestGeocoder).join(","));
recorder.note("constants: " + recorder.version + " " + recorder.label);
for (const [label, call] of [["registerComponent", () => host.registerComponent("Test")], ["addURLListener", () => host.addURLListener("not a function")]]) {
    try {
        call();
    } catch (error) {
        recorder.note(label + " -> " + error.constructor.name + ": " + error.message);
    }
}
recorder.note("bundle ran");
