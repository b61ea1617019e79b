# SPDX-License-Identifier: MIT
"""The wheel holds libmirvane.so with the add-on and the kit beside it: no
Python extension, so it is tagged for any Python 3 on this platform."""

from setuptools import setup
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel


class with_libraries(Distribution):
    def has_ext_modules(self):
        return True


class platform_wheel(bdist_wheel):
    def get_tag(self):
        return ("py3", "none", super().get_tag()[2])


setup(distclass=with_libraries, cmdclass={"bdist_wheel": platform_wheel})
