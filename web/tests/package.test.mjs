// The packed npm package, installed in a fresh folder: imported by its name in Node and through a
// bundler, it draws the renderer's pixels; the bundle reaches for no Node module, finds its
// WebAssembly, and its plugin takes ParameterType from the jsPsych it is given.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as esbuild from "esbuild";
import { launch, serve, webFolder } from "./browser.mjs";

const renderer = process.env.GLASSRENDER ?? join(webFolder, "..", "build", "test", "render", "glassrender");
const Settings = { seed: 5, geometry: "subpixel", coherence: 40, dot_shape: "gaussian", dot_sigma: 1 };

function rendererSha256() {
  const options = Object.entries(Settings).flatMap(([name, value]) =>
    [`--${name.replaceAll("_", "-")}`, String(value)]);
  execFileSync(renderer, [...options, "--quiet", "--metadata", join(fresh, "renderer.json")]);
  return JSON.parse(readFileSync(join(fresh, "renderer.json"), "utf8")).picture.sha256;
}

let fresh;
before(() => {
  fresh = mkdtempSync(join(tmpdir(), "glass-package-"));
  execFileSync("npm", ["pack", "--silent", "--pack-destination", fresh], { cwd: webFolder });
  const [tarball] = readdirSync(fresh).filter((name) => name.endsWith(".tgz"));
  writeFileSync(join(fresh, "package.json"), JSON.stringify({ name: "fresh", private: true, type: "module" }));
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent", `./${tarball}`],
               { cwd: fresh });
});
after(() => rmSync(fresh, { recursive: true, force: true }));

test("the package's version is the project's", async () => {
  const { version } = JSON.parse(readFileSync(join(webFolder, "package.json"), "utf8"));
  const { default: GlassPattern } = await import(join(webFolder, "dist", "glasspattern.mjs"));
  const engine = await GlassPattern();
  const ours = engine.render({ width: 8, height: 8 }).metadata.program.version;
  assert.equal(version, ours.split(".").length === 2 ? `${ours}.0` : ours);
});

test("imported by its name in Node, the package draws the renderer's pixels", () => {
  writeFileSync(join(fresh, "draw.mjs"), `import GlassPattern from "glasspattern";
const engine = await GlassPattern();
console.log(engine.render(${JSON.stringify(Settings)}).metadata.picture.sha256);`);
  const sha256 = execFileSync("node", ["draw.mjs"], { cwd: fresh, encoding: "utf8" }).trim();
  assert.equal(sha256, rendererSha256());
});

test("bundled for the browser, it needs no Node module and its plugin takes jsPsych's types", async () => {
  writeFileSync(join(fresh, "entry.mjs"), `import GlassPattern from "glasspattern";
import { pluginFor } from "glasspattern/plugin";
import * as jsPsychModule from "jspsych";
const GlassPatternPlugin = pluginFor(jsPsychModule);
const engine = await GlassPattern();
globalThis.result = {
  sha256: engine.render(${JSON.stringify(Settings)}).metadata.picture.sha256,
  phiType: GlassPatternPlugin.info.parameters.phi.type,
  floatType: jsPsychModule.ParameterType.FLOAT,
};`);
  writeFileSync(join(fresh, "index.html"), '<!DOCTYPE html><script type="module" src="bundle.mjs"></script>');
  // jsPsych as the study's own dependency: here the one the web folder has.
  await esbuild.build({ entryPoints: [join(fresh, "entry.mjs")], bundle: true, format: "esm",
                        platform: "browser", outfile: join(fresh, "bundle.mjs"), logLevel: "error",
                        nodePaths: [join(webFolder, "node_modules")] });
  const bundle = readFileSync(join(fresh, "bundle.mjs"), "utf8");
  assert.doesNotMatch(bundle, /["']node:/);
  const server = await serve(fresh);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => globalThis.result, { timeout: 30000 });
    const result = await page.evaluate(() => globalThis.result);
    assert.equal(result.sha256, rendererSha256());
    assert.equal(result.phiType, result.floatType);
  } finally {
    await browser.close();
    await server.close();
  }
});

test("the package's declarations type a study's settings as the engine reads them", () => {
  // Each @ts-expect-error must meet an error: a canvas setting in a layer, a flow not in the table,
  // a number where a switch goes.
  writeFileSync(join(fresh, "study.ts"), `import GlassPattern, { FrameSource, type Settings } from "glasspattern";
import { pluginFor } from "glasspattern/plugin";
const settings: Settings = { geometry: "subpixel", phi: 90, distance: "15arcmin", ppd: 40,
  round_lengths: true, layers: [{ flow: "translational", coherence: 50 }], seed: 3 };
const engine = await GlassPattern();
const drawing = engine.render(settings, { metadata: false });
const source = new FrameSource({ workers: 2 });
await source.start(settings, { size: drawing.width * drawing.height * 4 });
const frame: Uint8ClampedArray | null = source.take(1);
// @ts-expect-error
const canvasInALayer: Settings = { layers: [{ width: 300 }] };
// @ts-expect-error
const noSuchFlow: Settings = { flow: "swirl" };
// @ts-expect-error
const notASwitch: Settings = { random_dots_only: 1 };
export { pluginFor, frame, canvasInALayer, noSuchFlow, notASwitch };
`);
  writeFileSync(join(fresh, "tsconfig.json"), JSON.stringify({
    compilerOptions: { target: "es2022", module: "nodenext", moduleResolution: "nodenext",
                       strict: true, noEmit: true, lib: ["es2022", "dom"] },
    files: ["study.ts"],
  }));
  const tsc = join(webFolder, "node_modules", "typescript", "bin", "tsc");
  execFileSync("node", [tsc, "-p", fresh], { cwd: fresh, encoding: "utf8" });
});
