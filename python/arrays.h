#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>

namespace glass {

namespace py = pybind11;

// What the module's drawing functions give back for the keywords of one drawing, `keywords` the
// table's settings in order: the picture as an array, its metadata as a dict, the metadata of the
// file saved, and the pairs table as a dict of arrays.
py::array renderArray(const char *function, std::span<const py::object> keywords,
                      const py::object &seed, py::dict extras);
py::object metadataDict(const char *function, std::span<const py::object> keywords,
                        const py::object &seed, py::dict extras);
py::object saveFile(const char *function, std::span<const py::object> keywords,
                    const py::object &seed, py::dict extras);
py::dict pairsTable(const char *function, std::span<const py::object> keywords,
                    const py::object &seed, py::dict extras);

} // namespace glass
