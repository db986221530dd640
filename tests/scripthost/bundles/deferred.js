const recorder = host.modules.TestRecorder;
host.modules.TestDeferred.later("one").then(
    (value) => recorder.note("resolved " + value),
    (error) => recorder.note("rejected " + error.message));
