// Frames a second the browser's engine sustains in headless Chromium, one run: one thread
// drawing frame after frame, against the workers of a FrameSource taking each frame as soon as
// it is drawn; 600x600 and 1920x1080 Gaussian dots (sigma 1, 8-pixel blocks, mixed on grey 128,
// coherence 50, lifetime 4), three runs of 120 frames each, medians and their ratio.
// Usage: node benchmarks/web_workers.mjs [WORKERS]   (after scripts/web or scripts/test has built
// web/dist; WORKERS defaults to the cores the browser reports, at least two)
import { launch, serve } from "../web/tests/browser.mjs";

const workers = process.argv[2] ? Number(process.argv[2]) : undefined;
const server = await serve();
const browser = await launch();
const page = await browser.newPage();
await page.goto(`${server.url}/tests/blank.html`);
const results = await page.evaluate(async (workers) => {
  const { default: GlassPattern, FrameSource } = await import("/dist/glasspattern.mjs");
  const gp = await GlassPattern();
  const source = new FrameSource(workers ? { workers } : {});
  const stimulus = { geometry: "subpixel", dot_shape: "gaussian", dot_sigma: 1, block_x: 8,
                     block_y: 8, background: 128, polarity: "mixed", coherence: 50, lifetime: 4,
                     seed: 7 };
  const frames = 120;
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const nextTask = () => new Promise((done) => setTimeout(done, 0));
  const out = { workers: source.workers.length };
  for (const [width, height] of [[600, 600], [1920, 1080]]) {
    const settings = { ...stimulus, width, height };
    const into = new Uint8ClampedArray(width * height * 4);
    for (let frame = 0; frame < 10; ++frame) // warmed up as the plugin warms it
      gp.renderRGBA({ ...settings, frame }, { metadata: false, into });
    const single = [], pooled = [];
    for (let run = 0; run < 3; ++run) {
      let start = performance.now();
      for (let frame = 1; frame <= frames; ++frame)
        gp.renderRGBA({ ...settings, frame }, { metadata: false, into });
      single.push(frames / ((performance.now() - start) / 1000));
      await source.start(settings, { from: 1, size: into.length });
      start = performance.now();
      for (let frame = 1; frame <= frames;) {
        const pixels = source.take(frame);
        if (pixels === null) {
          await nextTask();
          continue;
        }
        source.giveBack(pixels);
        ++frame;
      }
      pooled.push(frames / ((performance.now() - start) / 1000));
      source.stop();
    }
    out[`${width}x${height}`] = { single: median(single), pooled: median(pooled) };
  }
  source.terminate();
  return out;
}, workers);
for (const [size, { single, pooled }] of Object.entries(results))
  if (size !== "workers")
    console.log(`${size}: one thread ${single.toFixed(1)} frames/s, ${results.workers} workers ` +
                `${pooled.toFixed(1)} frames/s, ratio ${(pooled / single).toFixed(2)}`);
await browser.close();
await server.close();
