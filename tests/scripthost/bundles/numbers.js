// Numbers reach native double parameters exactly as the script has them.
const recorder = host.modules.TestRecorder;
for (const value of [91, 200, NaN, -0, Infinity, -Infinity, 0.1, -1e-310])
    recorder.noteNumber(value);
host.modules.TestGeocoder.getTimeZone(91, 200).then((zone) => recorder.note("resolved " + zone));
