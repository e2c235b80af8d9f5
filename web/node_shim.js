// The generated loader reads its .wasm with require and __dirname under Node, which an ES module
// does not have; under Node they are made here, in a browser nothing is.
const glassNode = typeof process === "object" && typeof process.versions?.node === "string";
const require = glassNode ? (await import("node:module")).createRequire(import.meta.url) : undefined;
const __dirname = glassNode
  ? (await import("node:path")).dirname((await import("node:url")).fileURLToPath(import.meta.url))
  : "";
