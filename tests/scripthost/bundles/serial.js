const serial = host.modules.TestSerialModule;
serial.first();
serial.second();
host.modules.TestRecorder.note("both called");
