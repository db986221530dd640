host.modules.TestRecorder.note("bundle A ran");
