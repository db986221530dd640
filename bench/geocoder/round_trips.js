// Round trips of Geocoder.getTimeZone for the benchmarks: one call in flight at a time, or many
// at once. measure(run) ends each run with RoundTripSignal.done("ok"), or with what went wrong.
const geocoder = host.modules.Geocoder;
const signal = host.modules.RoundTripSignal;

function check(zone) {
    if (zone !== "Europe/Paris")
        throw new Error("unexpected answer " + zone);
}

async function oneAtATime(count) {
    for (let i = 0; i < count; ++i)
        check(await geocoder.getTimeZone(48.8566, 2.3522));
}

async function allAtOnce(count) {
    const calls = new Array(count);
    for (let i = 0; i < count; ++i)
        calls[i] = geocoder.getTimeZone(48.8566, 2.3522);
    (await Promise.all(calls)).forEach(check);
}

function measure(run) {
    run.then(() => signal.done("ok"), (error) => signal.done("failed: " + error.message + " (" + error.code + ")"));
}
