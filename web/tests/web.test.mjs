// The engine in a real browser gives the renderer's pixels and metadata; the plugin runs the
// example experiment and records its data; a bad setting shows its error and no pattern.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch, serve, webFolder } from "./browser.mjs";

const renderer = process.env.GLASSRENDER ?? join(webFolder, "..", "build", "test", "render", "glassrender");

let server, browser, page;
before(async () => {
  server = await serve();
  browser = await launch();
  page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(`${server.url}/tests/blank.html`);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The renderer's metadata for the settings: its options spelt from the keywords.
function rendererMetadata(settings) {
  const folder = mkdtempSync(join(tmpdir(), "glass-web-"));
  try {
    const options = [];
    for (const [name, value] of Object.entries(settings)) {
      if (name === "frame") continue;
      const option = `--${name.replaceAll("_", "-")}`;
      if (value === true) options.push(option);
      else options.push(option, typeof value === "object" ? JSON.stringify(value) : String(value));
    }
    const frame = settings.frame ?? 0;
    execFileSync(renderer, [...options, "--frames", String(frame + 1), "--quiet",
                            "--metadata", join(folder, "m{frame}.json")]);
    return JSON.parse(readFileSync(join(folder, `m${frame}.json`), "utf8"));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The browser's drawing: the metadata it gives and the SHA-256 of the pixels it hands back.
function browserDrawing(settings) {
  return page.evaluate(async (settings) => {
    const { default: GlassPattern } = await import("/dist/glasspattern.mjs");
    globalThis.engine ??= await GlassPattern();
    const drawing = globalThis.engine.render(settings);
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", drawing.pixels));
    const hex = [...digest].map((b) => b.toString(16).padStart(2, "0")).join("");
    const rgba = globalThis.engine.renderRGBA(settings, { metadata: false });
    const grey = rgba.pixels.filter((_, n) => n % 4 === 0);
    const sameRgba = grey.every((v, n) => v === drawing.pixels[n]) &&
      rgba.pixels.filter((_, n) => n % 4 === 3).every((v) => v === 255);
    return { hex, metadata: drawing.metadata, sameRgba, width: drawing.width };
  }, settings);
}

// Pixel geometry, whose turns and partners are worked out in the lab's extended precision: the
// default, circular (whose cosine is a hair below 0 and flips ends on halves), noise pairs in a
// sequence, hyperbolic flow, lines, noise dots, a long distance at -135 degrees and a full turn.
// Subpixel geometry: the default, Gaussian dots mixed on grey, an annulus with a raised-cosine
// edge, lifetime and orientation noise in a sequence, noise dots, whole-dipole edges with a grid,
// round dots with lengths in degrees, opposite polarity in groups, layers of their own flows and
// shapes, and a shuffled schedule of patterns.
const Drawings = [
  { seed: 1 },
  { seed: 2, phi: 90 },
  { seed: 3, phi: 45, coherence: 40, frame: 2 },
  { seed: 4, flow: "hyperbolic", phi: 20, width: 301, height: 257 },
  { seed: 5, type: "lines", phi: 60, coherence: 70 },
  { seed: 6, noise: "dots", coherence: 50, phi: 90, block_x: 6, block_y: 6 },
  { seed: 8, distance: 40, phi: -135, dot_size: 3 },
  { seed: 9, phi: 360, block_x: 4, block_y: 4, width: 800, height: 500 },
  { seed: 11, geometry: "subpixel" },
  { seed: 7, geometry: "subpixel", phi: 90, coherence: 40, frame: 3 },
  { seed: 12, geometry: "subpixel", dot_shape: "gaussian", dot_sigma: 1, block_x: 8, block_y: 8,
    background: 128, polarity: "mixed", coherence: 50 },
  { seed: 13, geometry: "subpixel", aperture: 250, inner: 60, aperture_edge: 20, phi: 45 },
  { seed: 14, geometry: "subpixel", coherence: 60, lifetime: 3, jitter: 6, frame: 4 },
  { seed: 15, geometry: "subpixel", frame: 2, coherence: 30, noise: "dots" },
  { seed: 16, geometry: "subpixel", edge: "whole-dipoles", placement: "grid", phi: 0,
    width: 301, height: 199 },
  { seed: 17, geometry: "subpixel", ppd: 40, distance: "15arcmin", aperture: "6deg",
    dot_shape: "round", dot_size: 2.5 },
  { seed: 18, geometry: "subpixel", polarity: "opposite", group_dots: 3, coherence: 70,
    dot_shape: "gaussian", dot_sigma: 0.8, blend: "add", background: 128, dark: 64, light: 192 },
  { seed: 19, geometry: "subpixel", ppd: 32, background: 128, frame: 2,
    layers: [{ lifetime: 3 }, { flow: "translational", phi: 15, distance: "0.3deg",
                                 dot_shape: "gaussian", polarity: "light", aperture: 120 }] },
  { seed: 20, geometry: "subpixel", unique_patterns: 3, frames_per_pattern: 2,
    pattern_order: "shuffle", frame: 9 },
];

test("the browser draws the renderer's pixels and metadata, setting for setting", async () => {
  for (const settings of Drawings) {
    const expected = rendererMetadata(settings);
    const drawn = await browserDrawing(settings);
    assert.equal(drawn.hex, expected.picture.sha256, JSON.stringify(settings));
    assert.deepEqual(drawn.metadata, expected, JSON.stringify(settings));
    assert.ok(drawn.sameRgba, `RGBA holds the grey levels: ${JSON.stringify(settings)}`);
  }
});

test("a colour drawing comes as RGBA of the renderer's red, green and blue", async () => {
  const settings = { seed: 21, geometry: "subpixel", dot_shape: "gaussian", dot_sigma: 1.2,
                     background: 128, polarity: "opposite", colour: "lms:0.04,-0.05,0.1",
                     rgb_to_lms: [13.2, 38.1, 4.9, 5.6, 31.4, 7.1, 0.35, 1.9, 21.6],
                     rgb_gamma: [2.1, 2.25, 2.4] };
  const expected = rendererMetadata({ ...settings, rgb_to_lms: settings.rgb_to_lms.join(","),
                                      rgb_gamma: settings.rgb_gamma.join(",") });
  const drawn = await page.evaluate(async (settings) => {
    const { default: GlassPattern } = await import("/dist/glasspattern.mjs");
    globalThis.engine ??= await GlassPattern();
    const drawing = globalThis.engine.renderRGBA(settings);
    const rgb = drawing.pixels.filter((_, n) => n % 4 !== 3);
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", rgb));
    let grey;
    try {
      globalThis.engine.render(settings);
    } catch (error) {
      grey = `${error.constructor.name}: ${error.message}`;
    }
    return { hex: [...digest].map((b) => b.toString(16).padStart(2, "0")).join(""),
             metadata: drawing.metadata, grey,
             opaque: drawing.pixels.filter((_, n) => n % 4 === 3).every((v) => v === 255) };
  }, settings);
  assert.equal(drawn.hex, expected.picture.sha256);
  assert.deepEqual(drawn.metadata, expected);
  assert.ok(drawn.opaque);
  assert.match(drawn.grey, /^RangeError: a colour drawing has red, green and blue: draw it with renderRGBA/);
});

test("the browser's methods paragraph is the renderer's", async () => {
  const settings = { ppd: 40, geometry: "subpixel", distance: "12arcmin", coherence: 30,
                     aperture: "4deg", lifetime: 3 };
  const text = await page.evaluate(async (settings) => {
    const { default: GlassPattern } = await import("/dist/glasspattern.mjs");
    globalThis.engine ??= await GlassPattern();
    return globalThis.engine.methods(settings, { frames: 60, fps: 60 });
  }, settings);
  const options = Object.entries(settings).flatMap(([name, value]) =>
    [`--${name.replaceAll("_", "-")}`, String(value)]);
  const printed = execFileSync(renderer, [...options, "--frames", "60", "--fps", "60",
                                          "--methods"], { encoding: "utf8" });
  assert.equal(text, printed.trim());
  assert.match(text, /coherence 30 %/);
});

test("bad settings throw errors that name the keyword", async () => {
  const errors = await page.evaluate(() => {
    const tries = [{ coherence: 101 }, { phi: "ninety" }, { color: 3 }, { geometry: 2 },
                   { geometry: "subpixel", distance: "2deg" }, { geometry: "subpixel", aperture: "100,200" }, { seed: -1 },
                   { phi: 4000 },
                   // A Map, or settings inherited, would draw the defaults unseen: refused.
                   new Map([["coherence", 10]]), Object.create({ coherence: 10 }),
                   // Pixels of 8 bits cannot carry 16-bit levels, nor a hash of them.
                   { geometry: "subpixel", depth: 16 },
                   { px_per_deg: 30 },
                   // Work beyond the engine's bound, refused in words before anything is laid.
                   { geometry: "subpixel", width: 48, height: 48, distance: 1e5 }];
    return tries.map((settings) => {
      try {
        globalThis.engine.render(settings);
        return null;
      } catch (error) {
        return `${error.constructor.name}: ${error.message}`;
      }
    });
  });
  const expected = [/^RangeError: coherence/, /^TypeError: phi/, /^TypeError: .*'color'/,
                    /^TypeError: geometry/, /^RangeError: .*distance.*(ppd|display|degree)/i,
                    /^RangeError: aperture/, /^RangeError: seed/,
                    /^RangeError: phi 4000 is beyond -3600 to 3600 degrees/,
                    /^TypeError: render takes a plain object of settings, not a Map/,
                    /^TypeError: render takes a plain object of settings, not one that inherits/,
                    /^RangeError: depth 16 is for PNG files/, /^TypeError: px_per_deg is now ppd/,
                    /^RangeError: these settings would lay 100101683 dipoles, at most 16777216/];
  errors.forEach((message, n) => assert.match(message ?? "no error", expected[n]));
});

test("the example experiment runs its staircase and records each trial", async () => {
  const example = await browser.newPage();
  example.on("pageerror", (error) => console.error("example page error:", error.message));
  const downloads = mkdtempSync(join(tmpdir(), "glass-downloads-"));
  await (await example.createCDPSession()).send("Browser.setDownloadBehavior",
                                                { behavior: "allow", downloadPath: downloads });
  // At a chinrest's pixels per degree, which no length in degrees comes to whole pixels at.
  await example.goto(`${server.url}/examples/coherence-threshold.html?trials=5&ppd=37.3`);
  await (await example.waitForSelector("#start")).click();
  // Right, right, wrong, right, right: coherence 60, 60, then down a step after two right,
  // up a step after the wrong one, and down again after two more right.
  const right = [true, true, false, true, true];
  const keys = [];
  for (const answer of right) {
    // Shown once the browser refreshes steadily; keys count from then.
    const canvas = await example.waitForSelector("#glass-pattern-canvas", { visible: true });
    await new Promise((done) => setTimeout(done, 150)); // a few frames of the live pattern
    const expected = await example.evaluate(() => globalThis.experiment.staircase.answer);
    const key = answer ? expected : expected === "c" ? "r" : "c";
    keys.push(key);
    await example.keyboard.press(key);
    await example.waitForFunction((shown) => !shown.isConnected, { polling: 50 }, canvas);
  }
  await example.waitForSelector("#done");
  assert.equal(await example.evaluate(() => getComputedStyle(document.body).backgroundColor),
               "rgb(128, 128, 128)");
  const trials = JSON.parse(await example.evaluate(() => document.body.dataset.results));
  assert.equal(trials.length, 5);
  trials.forEach((trial, n) => {
    assert.equal(trial.response, keys[n]);
    assert.equal(trial.correct, right[n]);
    assert.ok(trial.rt > 0 && trial.rt < 4000, `rt ${trial.rt}`);
    assert.ok(trial.frames_shown >= 2, `frames ${trial.frames_shown}`);
    assert.equal(trial.frame_intervals.length, trial.frames_shown - 1);
    assert.match(trial.sha256, /^[0-9a-f]{64}$/);
    assert.equal(trial.settings.geometry, "subpixel");
    assert.equal(trial.settings.phi, trial.answer === "c" ? 90 : 0);
  });
  assert.deepEqual(trials.map((trial) => trial.coherence), [60, 60, 52, 60, 60]);
  // The data, saved as a file at the end: a header and a row a trial.
  const saved = join(downloads, "glass-pattern-threshold.csv");
  for (let wait = 0; wait < 50 && !existsSync(saved); ++wait)
    await new Promise((done) => setTimeout(done, 100));
  assert.equal(readFileSync(saved, "utf8").trim().split("\n").length, 1 + 5);
  rmSync(downloads, { recursive: true, force: true });
  await example.close();
});

test("a bad setting in a trial shows its error and no pattern, and the data say why", async () => {
  const trialPage = await browser.newPage();
  const parameters = encodeURIComponent(
    JSON.stringify({ geometry: "subpixel", coherence: 150, trial_duration: 500 }));
  await trialPage.goto(`${server.url}/tests/plugin-page.html#${parameters}`);
  await trialPage.waitForSelector(".glass-pattern-error");
  const shown = await trialPage.evaluate(() => ({
    text: document.querySelector(".glass-pattern-error").textContent,
    canvas: document.querySelector("canvas") !== null,
  }));
  assert.match(shown.text, /coherence must be from 0 to 100, not 150/);
  assert.equal(shown.canvas, false);
  await trialPage.waitForFunction(() => document.body.dataset.results);
  const [trial] = JSON.parse(await trialPage.evaluate(() => document.body.dataset.results));
  assert.match(trial.error, /^RangeError: coherence/);
  assert.equal(trial.response, null);
  await trialPage.close();
});

// The plugin's live trial in a page without cross-origin isolation, as a two-core machine's
// browser reports its cores (two workers, whatever this machine has): workers draw the frames
// ahead, and the data say the refresh and how many frames came late.
async function liveTrial(parameters, throttle = 1) {
  const trialPage = await browser.newPage();
  await trialPage.evaluateOnNewDocument(() =>
    Object.defineProperty(navigator, "hardwareConcurrency", { get: () => 2 }));
  if (throttle > 1)
    await (await trialPage.createCDPSession()).send("Emulation.setCPUThrottlingRate",
                                                    { rate: throttle });
  const hash = encodeURIComponent(JSON.stringify({ choices: "NO_KEYS", refreshes_per_frame: 1,
                                                   ...parameters }));
  await trialPage.goto(`${server.url}/tests/plugin-page.html#${hash}`);
  await trialPage.waitForFunction(() => document.body.dataset.results, { timeout: 60000 });
  const [trial] = JSON.parse(await trialPage.evaluate(() => document.body.dataset.results));
  const isolated = await trialPage.evaluate(() => globalThis.crossOriginIsolated);
  await trialPage.close();
  return { trial, isolated };
}

const FullScreenGaussian = { geometry: "subpixel", width: 1920, height: 1080, dot_shape: "gaussian",
                             dot_sigma: 1, block_x: 8, block_y: 8, polarity: "mixed",
                             background: 128, coherence: 50, lifetime: 4 };

// Frames a browser on two cores may hold for a second refresh as the pattern first shows: its
// workers start drawing again as the first frames are taken.
const SettlingFrames = 3;

test("a 1080p Gaussian sequence shows every frame on its refresh once settled, and the data say so", async () => {
  // A shared machine may take its cores away for a moment, which no drawing ahead outlasts: the
  // sequence must come through whole after its first frames in one of three tries, and every
  // try's data count all its late frames.
  const tries = [];
  let trial, isolated, settledLate;
  while (tries.length < 3) {
    ({ trial, isolated } = await liveTrial({ ...FullScreenGaussian, trial_duration: 5300 }));
    const late = trial.frame_intervals.flatMap(
      (interval, n) => (interval > 1500 / trial.refresh_hz ? [n] : []));
    assert.equal(trial.dropped_frames, late.length);
    settledLate = late.filter((n) => n >= SettlingFrames).length;
    tries.push(`${late.length} (${settledLate} once settled)`);
    if (settledLate === 0) break;
  }
  assert.equal(settledLate, 0, `late frames in each try: ${tries.join(", ")}`);
  assert.equal(isolated, false);
  assert.equal(trial.error, null);
  assert.ok(Math.abs(trial.refresh_hz - 60) < 3, `refresh ${trial.refresh_hz} Hz`);
  assert.ok(trial.frames_shown >= 300, `${trial.frames_shown} frames`);
  assert.ok(trial.dropped_frames <= SettlingFrames, `${trial.dropped_frames} dropped`);
  assert.equal(trial.ppd, null);
  assert.ok(trial.screen_width > 0 && trial.screen_height > 0 && trial.device_pixel_ratio > 0);
});

test("frames that come late are counted, and a limit on them marks or ends the trial", async () => {
  const slow = { ...FullScreenGaussian, width: 2560, height: 1600, trial_duration: 3000 };
  const { trial } = await liveTrial({ ...slow, max_dropped_frames: 3 }, 6);
  assert.ok(Math.abs(trial.refresh_hz - 60) < 3, `refresh ${trial.refresh_hz} Hz`);
  const late = trial.frame_intervals.filter((interval) => interval > 1500 / trial.refresh_hz);
  assert.ok(late.length > 3, `${late.length} late of ${trial.frames_shown}`);
  assert.equal(trial.dropped_frames, late.length);
  assert.equal(trial.dropped_frames_exceeded, true);
  const ended = await liveTrial({ ...slow, max_dropped_frames: 3, end_on_dropped_frames: true }, 6);
  assert.equal(ended.trial.dropped_frames, 4);
  assert.ok(ended.trial.frames_shown < trial.frames_shown);
});

test("lengths in degrees come to whole pixels at any pixels per degree, as asked", async () => {
  const settings = { seed: 3, ppd: 37.3, width: "12deg", height: "8deg", block_x: "0.25deg",
                     block_y: "0.25deg", distance: "0.3deg" };
  const { trial } = await liveTrial({ ...settings, refreshes_per_frame: null, trial_duration: 300 });
  assert.equal(trial.error, null);
  assert.equal(trial.ppd, 37.3);
  const rounded = await page.evaluate(async (settings) => {
    globalThis.engine ??= await (await import("/dist/glasspattern.mjs")).default();
    const drawing = globalThis.engine.render({ ...settings, round_lengths: true });
    return { width: drawing.width, settings: drawing.metadata.settings, display: drawing.metadata.display };
  }, settings);
  assert.equal(rounded.width, 448); // 12 x 37.3 = 447.6
  assert.equal(rounded.settings.block_x.value, 9); // 9.325
  assert.ok(Math.abs(rounded.settings.block_x.degrees - 9 / 37.3) < 1e-12);
  assert.equal(rounded.display.round_lengths, true);
  const refused = await page.evaluate(async (settings) => {
    globalThis.engine ??= await (await import("/dist/glasspattern.mjs")).default();
    try { globalThis.engine.render(settings); } catch (error) { return error.message; }
  }, settings);
  assert.match(refused, /^width: 12deg comes to 447.6 pixels at 37.3 pixels per degree/);
});

test("a frame source started again at once draws the new frames, each the engine's", async () => {
  for (const workerUrl of [undefined, "/nowhere/frame-worker.mjs"])
    assert.deepEqual(await startedTwice(workerUrl), Array(10).fill(true), workerUrl);
});

// Frames 5 to 14 of a second start right after a first, drawn by two workers (each with frames
// of the first still on their way at the second) or, where the workers cannot be loaded, on the
// page's thread: whether each is the engine's.
function startedTwice(workerUrl) {
  return page.evaluate(async (workerUrl) => {
    const { default: GlassPattern, FrameSource } = await import("/dist/glasspattern.mjs");
    const gp = await GlassPattern();
    const source = new FrameSource({ workers: 2, ...(workerUrl ? { workerUrl } : {}) });
    const size = 300 * 200 * 4;
    const first = { geometry: "subpixel", width: 300, height: 200, seed: 1 };
    const second = { ...first, seed: 2, coherence: 30, lifetime: 3 };
    source.start(first, { from: 1, size });
    await source.start(second, { from: 5, size });
    const same = [];
    for (let frame = 5; frame < 15;) {
      const pixels = source.take(frame);
      if (pixels === null) {
        await new Promise((done) => setTimeout(done, 1));
        continue;
      }
      const expected = gp.renderRGBA({ ...second, frame }, { metadata: false }).pixels;
      same.push(pixels.every((value, n) => value === expected[n]));
      source.giveBack(pixels);
      ++frame;
    }
    source.terminate();
    return same;
  }, workerUrl);
}

// The renderer's arguments in a command line as a shell reads it: words, 'quoted' ones whole.
function shellWords(line) {
  return [...line.matchAll(/'((?:[^']|'\\'')*)'|(\S+)/g)].map(([, quoted, plain]) =>
    quoted !== undefined ? quoted.replaceAll("'\\''", "'") : plain);
}

test("the designer has a control for every setting and its command line draws its preview", async () => {
  const designer = await browser.newPage();
  designer.on("pageerror", (error) => console.error("designer page error:", error.message));
  const downloads = mkdtempSync(join(tmpdir(), "glass-designer-png-"));
  await (await designer.createCDPSession()).send("Browser.setDownloadBehavior",
                                                 { behavior: "allow", downloadPath: downloads });
  await designer.goto(`${server.url}/designer/index.html`);
  await designer.waitForSelector("#preview[data-sha256]");
  const names = await designer.evaluate(() =>
    [...document.querySelectorAll("#controls [name]")].map((input) => input.name));
  const rows = await designer.evaluate(() => globalThis.designer.engine.settingRows().map((row) => row.name));
  for (const name of [...rows, "seed", "ppd", "round_lengths", "layers"])
    assert.ok(names.includes(name), `a control named ${name}`);
  const set = async (name, value) => designer.evaluate((name, value) => {
    const input = document.querySelector(`#controls [name=${name}]`);
    if (input.type === "checkbox") input.checked = value;
    else input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, name, value);
  for (const [name, value] of [["geometry", "subpixel"], ["seed", "9"], ["ppd", "37.3"],
                               ["round_lengths", true], ["width", "8deg"], ["height", "6deg"],
                               ["distance", "15arcmin"], ["dot_shape", "gaussian"],
                               ["coherence", "40"], ["polarity", "mixed"], ["background", "128"],
                               ["layers", '[{}, {"flow": "translational", "aperture": 60}]']])
    await set(name, value);
  const shown = await designer.evaluate(() => ({
    sha256: document.querySelector("#preview").dataset.sha256,
    width: document.querySelector("#preview").width,
    error: document.querySelector("#error").textContent,
    command: document.querySelector("#command").textContent,
    python: document.querySelector("#python").textContent,
    methods: document.querySelector("#methods").textContent,
  }));
  assert.equal(shown.error, "");
  assert.equal(shown.width, 298); // 8 x 37.3, rounded
  const words = shellWords(shown.command);
  assert.equal(words[0], "glassrender");
  const folder = mkdtempSync(join(tmpdir(), "glass-designer-"));
  try {
    const at = words.indexOf("--output");
    words.splice(at, 2, "--metadata", join(folder, "m.json"), "--quiet");
    execFileSync(renderer, words.slice(1));
    assert.equal(JSON.parse(readFileSync(join(folder, "m.json"), "utf8")).picture.sha256, shown.sha256);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  assert.match(shown.python, /glasspattern\.render\(.*round_lengths=True.*layers=\[\{\}, \{"flow"/s);
  assert.match(shown.methods, /^Stimuli were Glass patterns drawn with glasspattern/);
  // The PNG saved carries the preview's metadata, as the renderer's PNG does, in a sound chunk.
  await designer.click("#save");
  const saved = join(downloads, "glass-pattern-9-0.png");
  for (let wait = 0; wait < 50 && !existsSync(saved); ++wait)
    await new Promise((done) => setTimeout(done, 100));
  const png = readFileSync(saved);
  const at = png.indexOf("iTXtglasspattern");
  assert.ok(at > 0, "an iTXt chunk glasspattern");
  const length = png.readUInt32BE(at - 4);
  const text = png.subarray(at + 4 + "glasspattern".length + 5, at + 4 + length).toString("utf8");
  assert.equal(JSON.parse(text).picture.sha256, shown.sha256);
  const { crc32 } = await import("node:zlib");
  if (crc32) assert.equal(png.readUInt32BE(at + 4 + length), crc32(png.subarray(at, at + 4 + length)));
  rmSync(downloads, { recursive: true, force: true });
  await designer.close();
});
