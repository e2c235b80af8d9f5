// One worker of a frame source: draws the frames it is asked for and hands each back whole.
// Messages in: {trial, frame, settings, size, buffer?} (the frame's bytes, and a spent frame's
// buffer to draw into); out:
// {trial, frame, width, height, pixels} with the pixels' buffer transferred, or {trial, frame,
// error}.
import GlassPattern from "./glasspattern.mjs";

const ready = GlassPattern().then((engine) => {
  // A few drawings, so the first frames asked for are drawn at the engine's full speed.
  for (let frame = 0; frame < 4; ++frame)
    engine.renderRGBA({ geometry: "subpixel", width: 256, height: 256, coherence: 50, frame,
                        dot_shape: "gaussian", dot_sigma: 1, polarity: "mixed",
                        background: 128 }, { metadata: false });
  return engine;
});

self.onmessage = async ({ data: { trial, frame, settings, size, buffer } }) => {
  const engine = await ready;
  try {
    const into = buffer && buffer.byteLength === size ? new Uint8ClampedArray(buffer)
                                                      : new Uint8ClampedArray(size);
    const drawn = engine.renderRGBA({ ...settings, frame }, { metadata: false, into });
    self.postMessage({ trial, frame, width: drawn.width, height: drawn.height, pixels: into },
                     [into.buffer]);
  } catch (error) {
    self.postMessage({ trial, frame, error: `${error.name}: ${error.message}` });
  }
};
