// The engine's module: `const gp = await GlassPattern();` then gp.render(settings) and
// gp.renderRGBA(settings), each returning {width, height, pixels, seed, metadata}, and
// gp.methods(settings), the renderer's --methods paragraph. A second
// argument may hold metadata: false, which leaves out the metadata and its hash, and into: an
// array of the picture's size to write the pixels into: live frames want both. The WebAssembly is
// inside the engine's module, so a browser, a worker, Node and a bundler all find it, and nothing
// here reaches for Node's own modules.
import createEngine from "./glasspattern-engine.mjs";

export { FrameSource } from "./frame-source.mjs";

export default async function GlassPattern(options = {}) {
  const engine = await createEngine(options);
  engine.render = (settings, drawing = {}) => engine.renderWithOptions(settings, drawing);
  engine.renderRGBA = (settings, drawing = {}) => engine.renderRGBAWithOptions(settings, drawing);
  // The methods paragraph of the settings; `sequence` may give {frames, fps}.
  engine.methods = (settings, sequence = {}) => engine.methodsWithSequence(settings, sequence);
  return engine;
}
