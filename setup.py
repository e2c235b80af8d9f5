"""Builds the package's engine with CMake (the module alone, without Qt) for pip:

    python3 -m venv --system-site-packages env && . env/bin/activate
    pip install --no-build-isolation .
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


def version():
    """The one version, from CMake's project()."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as file:
        return re.search(r"project\(GlassPattern VERSION ([0-9.]+)", file.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        with tempfile.TemporaryDirectory() as build:
            subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                            "-DGLASS_MODULE_ONLY=ON", f"-DPython3_EXECUTABLE={sys.executable}"],
                           check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", build, "--target", "glasspattern_engine",
                            "--parallel", str(os.cpu_count() or 1)], check=True)
            built = os.path.join(build, "python", "glasspattern")
            engine = next(f for f in os.listdir(built) if f.startswith("_engine."))
            target = self.get_ext_fullpath(ext.name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(built, engine), target)


setup(version=version(), ext_modules=[Extension("glasspattern._engine", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
