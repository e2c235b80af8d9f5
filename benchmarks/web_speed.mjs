// The browser's engine in headless Chromium, one run, medians: computing a 600x600 and a
// 1920x1080 frame of Gaussian dots (sigma 1, 8-pixel blocks, mixed on grey 128, coherence 50),
// 300 frames each, into a reused array as the plugin draws them; then the plugin showing a
// 600x600 pattern live, a new frame every refresh, for 300 frames: its frame intervals.
// Usage: node benchmarks/web_speed.mjs   (after scripts/web or scripts/test has built web/dist)
import { launch, serve } from "../web/tests/browser.mjs";

const server = await serve();
const browser = await launch();
const page = await browser.newPage();
await page.goto(`${server.url}/tests/blank.html`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const times = await page.evaluate(async () => {
  const { default: GlassPattern } = await import("/dist/glasspattern.mjs");
  const gp = await GlassPattern();
  const stimulus = { geometry: "subpixel", dot_shape: "gaussian", dot_sigma: 1, block_x: 8,
                     block_y: 8, background: 128, polarity: "mixed", coherence: 50 };
  const result = {};
  for (const [width, height] of [[600, 600], [1920, 1080]]) {
    const into = new Uint8ClampedArray(width * height * 4);
    const times = [];
    for (let seed = 0; seed < 300; ++seed) {
      const start = performance.now();
      gp.renderRGBA({ ...stimulus, width, height, seed }, { metadata: false, into });
      times.push(performance.now() - start);
    }
    result[`${width}x${height}`] = times;
  }
  return result;
});
for (const [size, values] of Object.entries(times))
  console.log(`${size} Gaussian frame, computed: median ${median(values).toFixed(2)} ms, ` +
              `fastest ${Math.min(...values).toFixed(2)} ms (300 frames)`);

const live = await browser.newPage();
const parameters = { geometry: "subpixel", dot_shape: "gaussian", dot_sigma: 1, block_x: 8,
                     block_y: 8, background: 128, polarity: "mixed", coherence: 50, width: 600,
                     height: 600, refreshes_per_frame: 1, choices: "NO_KEYS",
                     trial_duration: 5200 };
await live.goto(`${server.url}/tests/plugin-page.html#${encodeURIComponent(JSON.stringify(parameters))}`);
await live.waitForFunction(() => document.body.dataset.results, { timeout: 20000 });
const [trial] = JSON.parse(await live.evaluate(() => document.body.dataset.results));
const intervals = trial.frame_intervals.slice(0, 300);
const refresh = median(intervals);
const dropped = intervals.filter((interval) => interval > 1.5 * refresh).length;
console.log(`plugin, 600x600 live, a frame every refresh: ${trial.frames_shown} frames shown, ` +
            `interval median ${refresh.toFixed(2)} ms, longest ${Math.max(...intervals).toFixed(2)} ms, ` +
            `${dropped} of ${intervals.length} intervals over 1.5 refreshes`);
await browser.close();
await server.close();
