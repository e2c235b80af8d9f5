// The engine's module: `const gp = await GlassPattern();` then gp.render(settings) and
// gp.renderRGBA(settings), each returning {width, height, pixels, seed, metadata}, and
// gp.methods(settings), the renderer's --methods paragraph. A second
// argument may hold metadata: false, which leaves out the metadata and its hash, and into: an
// array of the picture's size to write the pixels into: live frames want both. Under Node the WebAssembly is read from beside this file; a browser
// fetches it from there.
import createEngine from "./glasspattern-engine.mjs";

export { FrameSource } from "./frame-source.mjs";

export default async function GlassPattern(options = {}) {
  const node = typeof process === "object" && typeof process.versions?.node === "string";
  if (node && !options.wasmBinary) {
    const { readFile } = await import("node:fs/promises");
    const wasm = new URL("./glasspattern-engine.wasm", import.meta.url);
    options = { ...options, wasmBinary: await readFile(wasm) };
  }
  const engine = await createEngine(options);
  engine.render = (settings, drawing = {}) => engine.renderWithOptions(settings, drawing);
  engine.renderRGBA = (settings, drawing = {}) => engine.renderRGBAWithOptions(settings, drawing);
  // The methods paragraph of the settings; `sequence` may give {frames, fps}.
  engine.methods = (settings, sequence = {}) => engine.methodsWithSequence(settings, sequence);
  return engine;
}
