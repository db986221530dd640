host.modules.TestRecorder.note("bundle B ran");
