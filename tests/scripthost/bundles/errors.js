host.modules.TestRecorder.note("errors bundle started");
Promise.reject(new Error("nobody handles this"));
console.log("to standard output", { n: 1 }, [2]);
console.error("to standard error");
undefinedFunction();
