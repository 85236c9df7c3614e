// Times messageformat's parse and validate of every message body in a JSON list of lists (mf2_messages.json of
// reference_data), on the one thread of Node, and prints the milliseconds of one pass over them all: the median of
// a few passes, after one that lets the engine compile the library's hot paths. A message that fails to parse or
// validate stops the run, as the parser's own benchmark stops on a diagnostic.
//
// Usage: node mf2_peer.mjs MESSAGES.json NODE_MODULES_FOLDER
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const ROUNDS = 5;

const [messagesFile, modules] = process.argv.slice(2);
const resolve = createRequire(pathToFileURL(`${modules}/`)).resolve;
const { parseMessage, validate } = await import(pathToFileURL(resolve("messageformat")).href);
const locales = JSON.parse(readFileSync(messagesFile, "utf8"));

function pass() {
    const start = process.hrtime.bigint();
    for (const bodies of locales) {
        for (const body of bodies)
            validate(parseMessage(body), (type) => {
                throw new Error(`${type} in ${JSON.stringify(body)}`);
            });
    }
    return Number(process.hrtime.bigint() - start) / 1e6;
}

pass();
const times = Array.from({ length: ROUNDS }, pass).sort((a, b) => a - b);
const messages = locales.reduce((sum, bodies) => sum + bodies.length, 0);
console.log(JSON.stringify({ ms: times[Math.floor(ROUNDS / 2)], messages }));
