// Every kind of settlement, turned into script values.
const recorder = host.modules.TestRecorder;
const show = (value) => JSON.stringify(value);
const kinds = ["string", "empty string", "number", "integer", "bool", "null", "NSNull", "collection", "twice"];
const done = kinds.map((kind) => recorder.resolveWith(kind).then((value) => recorder.note(kind + " -> " + show(value) + " " + typeof value)));
done.push(recorder.resolveWith("error").then(
    () => recorder.note("error -> resolved"),
    (error) => recorder.note("error -> " + (error instanceof TypeError) + " " + error.message)));
const describe = (error) => show({ isError: error instanceof Error, message: error.message, code: error.code, domain: error.domain, nativeCode: error.nativeCode, userInfo: error.userInfo });
done.push(recorder.rejectWith("full").catch((error) => recorder.note("full -> " + describe(error))));
done.push(recorder.rejectWith("bare").catch((error) => recorder.note("bare -> " + describe(error))));
done.push(recorder.echo({ a: 1, b: [true, null, "x"], c: { d: "e" }, skipped: undefined }).then((value) => recorder.note("echo -> " + show(value))));
done.push(recorder.echoArray([1, "two"]).then((value) => recorder.note("echoArray -> " + show(value))));
done.push(recorder.echo(null).then((value) => recorder.note("echo null -> " + show(value))));
Promise.all(done).then(() => recorder.note("promises done"));
