host.modules.TestMainQueueModule.ping();
host.modules.TestRecorder.note("bundle ran");
