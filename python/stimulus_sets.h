#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace glass {

namespace py = pybind11;

// Writes a stimulus set with the run plan's batch: every seed, then every condition, then every
// frame; the same files and manifest rows as the renderer's for the same settings and shard.
// Returns the manifest's name.
py::str writeSet(const std::string &folder, const py::list &conditions, const py::list &seeds,
                 const py::object &frames, const std::string &name, const std::string &manifest,
                 const py::object &shard, bool skipExisting, const py::object &progress,
                 const py::object &jobs, bool checkOnly);

} // namespace glass
