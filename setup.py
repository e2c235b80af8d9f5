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
import sysconfig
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


# The commands that build the engine, and so need what is checked below.
BUILDS = ("bdist_wheel", "build", "build_ext", "install", "develop", "editable_wheel")


def importable(name):
    try:
        __import__(name)
        return True
    except ImportError:
        return False


def missing_for_build(importable=importable, which=shutil.which):
    """What building needs and this Python or machine lacks, found before anything is built:
    Python packages (installed for this Python with its pip) and tools (from the system)."""
    packages, tools = [], []
    if not importable("wheel"):
        packages.append("wheel")
    if not importable("setuptools"):
        packages.append("setuptools")
    # pybind11 may be pip's or Debian's, whose CMake files CMake finds.
    debian_pybind11 = any(os.path.isdir(os.path.join(prefix, "pybind11"))
                          for prefix in ("/usr/lib/cmake", "/usr/share/cmake",
                                         "/usr/lib/x86_64-linux-gnu/cmake"))
    if not importable("pybind11") and not debian_pybind11:
        packages.append("pybind11")
    if not importable("numpy"):
        packages.append("numpy")
    if which("cmake") is None:
        packages.append("cmake")  # pip's cmake serves as well as the system's
    if not any(which(name) for name in ("c++", "g++", "clang++")):
        tools.append("a C++20 compiler (Debian's g++)")
    include = sysconfig.get_paths().get("include", "")
    if not os.path.isfile(os.path.join(include, "Python.h")):
        tools.append(f"this Python's headers (Python.h in {include}; Debian's python3-dev)")
    return packages, tools


def refuse_if_missing():
    packages, tools = missing_for_build()
    if not packages and not tools:
        return
    said = [f"glasspattern cannot be built with {sys.executable}; missing: " +
            "; ".join(packages + tools) + "."]
    if packages:
        said.append(f"For this Python: {sys.executable} -m pip install {' '.join(packages)}")
    if tools:
        said.append(f"From the system, on Debian: {DEBIAN}")
    sys.exit("\n".join(said))


def pybind11_option():
    """Where pybind11's CMake files are, when pip installed it."""
    try:
        import pybind11
        return [f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]
    except ImportError:
        return []


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        refuse_if_missing()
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


if __name__ == "__main__":
    # Said before setuptools reads the command, which it may not know without wheel.
    if any(command in sys.argv for command in BUILDS):
        refuse_if_missing()
    setup(version=version(), ext_modules=[Extension("glasspattern._engine", sources=[])],
          cmdclass={"build_ext": CMakeBuild})
