"""Builds the package's engine with CMake (the module alone, without Qt) for pip.

With Debian's Python, whose NumPy and pybind11 come from Debian:

    python3 -m venv --system-site-packages env && . env/bin/activate
    pip install --no-build-isolation .

With another Python, where PyPI is reachable: pip install . (the build requirements come from
pyproject.toml). Either way the engine needs a C++ compiler and the libraries listed below.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
DEBIAN = ("apt-get install cmake g++ python3-dev pybind11-dev libpng-dev libdeflate-dev "
          "nlohmann-json3-dev libssl-dev")


def version():
    """The one version, from CMake's project()."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as file:
        return re.search(r"project\(GlassPattern VERSION ([0-9.]+)", file.read()).group(1)


def missing_tools():
    """What the build needs and this machine lacks, found before anything is built."""
    missing = []
    if shutil.which("cmake") is None:
        missing.append("cmake (Debian's cmake, or pip's cmake)")
    if not any(shutil.which(name) for name in ("c++", "g++", "clang++")):
        missing.append("a C++20 compiler (Debian's g++)")
    # pybind11 may be pip's or the system's, found by CMake: its absence is CMake's to say.
    return missing


def pybind11_option():
    """Where pybind11's CMake files are, when pip installed it."""
    try:
        import pybind11
        return [f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]
    except ImportError:
        return []


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        missing = missing_tools()
        if missing:
            sys.exit("glasspattern cannot be built here; missing: " + "; ".join(missing) +
                     f". On Debian: {DEBIAN}")
        with tempfile.TemporaryDirectory() as build:
            print("glasspattern: configuring the engine with CMake", file=sys.stderr, flush=True)
            configured = subprocess.run(
                ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DGLASS_MODULE_ONLY=ON", f"-DPython3_EXECUTABLE={sys.executable}",
                 *pybind11_option()],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if configured.returncode != 0:
                sys.exit("glasspattern: CMake could not configure the engine (pybind11 or a "
                         f"library missing?). On Debian: {DEBIAN}\n{configured.stderr}")
            print("glasspattern: building the engine (a minute or two)", file=sys.stderr,
                  flush=True)
            subprocess.run(["cmake", "--build", build, "--target", "glasspattern_engine",
                            "--parallel", str(os.cpu_count() or 1)], check=True)
            built = os.path.join(build, "python", "glasspattern")
            engine = next(f for f in os.listdir(built) if f.startswith("_engine."))
            target = self.get_ext_fullpath(ext.name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(built, engine), target)


if "bdist_wheel" in sys.argv:
    try:
        import wheel  # noqa: F401
    except ImportError:
        sys.exit("glasspattern: pip builds a wheel, which needs the package wheel in this "
                 "Python: pip install wheel (or Debian's python3-wheel), or pip install . "
                 "without --no-build-isolation where PyPI is reachable")

setup(version=version(), ext_modules=[Extension("glasspattern._engine", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
