// The launch harness's bundle: the root component and a URL listener print on standard output.
host.registerComponent("Quillmarsh", function (props) {
    console.log("component ran with " + JSON.stringify(props));
});
host.addURLListener(function (event) {
    console.log("url " + event.url);
});
