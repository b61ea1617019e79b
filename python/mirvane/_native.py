# SPDX-License-Identifier: MIT
"""The C interface, libmirvane.so, as ctypes sees it: its records and
functions, loaded from beside this file at the first call."""

import ctypes
import os
import threading

LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libmirvane.so")
INTERFACE_VERSION = 1

NAME_BYTES = 13
PRINTABLE_BYTES = 64
FILE_NAME_BYTES = 16

u8p = ctypes.POINTER(ctypes.c_uint8)


class Sprite(ctypes.Structure):
    _fields_ = [
        ("index", ctypes.c_uint32),
        ("size", ctypes.c_uint32),
        ("offset", ctypes.c_uint64),
        ("name", ctypes.c_char * NAME_BYTES),
        ("printable", ctypes.c_char * PRINTABLE_BYTES),
        ("file_name", ctypes.c_char * FILE_NAME_BYTES),
        ("width", ctypes.c_uint32),
        ("height", ctypes.c_uint32),
        ("depth", ctypes.c_uint32),
        ("mask", ctypes.c_uint32),
        ("mode", ctypes.c_uint32),
        ("screen_mode", ctypes.c_int32),
        ("colours", ctypes.c_uint32),
        ("palette_entries", ctypes.c_uint32),
        ("x_dpi", ctypes.c_double),
        ("y_dpi", ctypes.c_double),
        ("x_factor", ctypes.c_uint32),
        ("y_factor", ctypes.c_uint32),
        ("x_per_metre", ctypes.c_uint32),
        ("y_per_metre", ctypes.c_uint32),
    ]


class Form(ctypes.Structure):
    _fields_ = [
        ("depth", ctypes.c_uint32),
        ("mode", ctypes.c_int32),
        ("x_dpi", ctypes.c_uint32),
        ("y_dpi", ctypes.c_uint32),
        ("palette", ctypes.c_int32),
        ("palette_entries", ctypes.c_uint32),
        ("palette_rgb", ctypes.c_uint8 * (256 * 3)),
        ("dither", ctypes.c_int32),
        ("alpha", ctypes.c_int32),
        ("pixels", ctypes.c_int32),
    ]


class Picture(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char_p),
        ("width", ctypes.c_uint32),
        ("height", ctypes.c_uint32),
        ("rgba", ctypes.c_void_p),
        ("stride", ctypes.c_uint64),
        ("x_density", ctypes.c_double),
        ("y_density", ctypes.c_double),
        ("per_inch", ctypes.c_int32),
        ("palette_entries", ctypes.c_uint32),
        ("palette_rgb", ctypes.c_void_p),
    ]


PALETTE_OWN, PALETTE_DEFAULT, PALETTE_GIVEN = 0, 1, 2
PIXELS_KEEP_SHAPE, PIXELS_AS_IS = 0, 1

_err = ctypes.POINTER(ctypes.c_void_p)
_p = ctypes.c_void_p
_u32 = ctypes.c_uint32
_u64 = ctypes.c_uint64
_int = ctypes.c_int

# name: (result, arguments)
_FUNCTIONS = {
    "mirvane_interface_version": (_u32, []),
    "mirvane_version": (ctypes.c_char_p, []),
    "mirvane_code_name": (ctypes.c_char_p, [_int]),
    "mirvane_error_code": (_int, [_p]),
    "mirvane_error_message": (ctypes.c_char_p, [_p]),
    "mirvane_error_brief": (ctypes.c_char_p, [_p]),
    "mirvane_error_free": (None, [_p]),
    "mirvane_bytes_data": (_p, [_p]),
    "mirvane_bytes_size": (_u64, [_p]),
    "mirvane_bytes_free": (None, [_p]),
    "mirvane_load": (_int, [_err]),
    "mirvane_open": (_int, [ctypes.c_char_p, _err, _err]),
    "mirvane_open_bytes": (_int, [_p, _u64, _err, _err]),
    "mirvane_open_view": (_int, [_p, _u64, _err, _err]),
    "mirvane_close": (None, [_p]),
    "mirvane_set_label": (None, [_p, ctypes.c_char_p]),
    "mirvane_set_memory_budget": (None, [_p, _u64]),
    "mirvane_count": (_u32, [_p]),
    "mirvane_list_status": (_int, [_p, _err]),
    "mirvane_sprite_info": (_int, [_p, _u32, ctypes.POINTER(Sprite), _err]),
    "mirvane_decode_rgba": (_int, [_p, _u32, _p, _u64, _u64, _err]),
    "mirvane_decode_indices": (_int, [_p, _u32, _p, _u64, _u64, _err]),
    "mirvane_palette": (_int, [_p, _u32, _p, ctypes.POINTER(_u32), _err]),
    "mirvane_png_bytes": (_int, [_p, _u32, _err, _err]),
    "mirvane_write_png": (_int, [_p, _u32, ctypes.c_char_p, _err]),
    "mirvane_png_name": (ctypes.c_size_t, [_p, _u32, ctypes.c_char_p, _int, ctypes.c_char_p, ctypes.c_size_t]),
    "mirvane_form_init": (None, [ctypes.POINTER(Form)]),
    "mirvane_form_check": (_int, [ctypes.POINTER(Form), _err]),
    "mirvane_form_palette_from": (_int, [ctypes.POINTER(Form), _p, _u64, _err]),
    "mirvane_sprite_name_from": (None, [ctypes.c_char_p, ctypes.c_char_p]),
    "mirvane_encode": (_int, [ctypes.POINTER(Picture), _u32, ctypes.POINTER(Form), _err, _err]),
    "mirvane_area_new": (_int, [_err, _err]),
    "mirvane_area_read": (_int, [_p, _u64, _err, _err]),
    "mirvane_area_read_file": (_int, [ctypes.c_char_p, _err, _err]),
    "mirvane_area_free": (None, [_p]),
    "mirvane_area_count": (_u32, [_p]),
    "mirvane_area_name": (_int, [_p, _u32, ctypes.c_char_p]),
    "mirvane_area_add": (_int, [_p, ctypes.POINTER(Picture), ctypes.POINTER(Form), ctypes.POINTER(_int), _err]),
    "mirvane_area_add_sprites": (_int, [_p, _p, _u64, ctypes.POINTER(_u32), _err]),
    "mirvane_area_remove": (_int, [_p, ctypes.c_char_p, _err]),
    "mirvane_area_rename": (_int, [_p, ctypes.c_char_p, ctypes.c_char_p, _err]),
    "mirvane_area_bytes": (_int, [_p, _err, _err]),
    "mirvane_area_write": (_int, [_p, ctypes.c_char_p, _err]),
}

_library = None
_lock = threading.Lock()


def library():
    """The loaded library, its functions declared."""
    global _library
    if _library is None:
        with _lock:
            if _library is None:
                loaded = ctypes.CDLL(LIBRARY)
                for name, (result, arguments) in _FUNCTIONS.items():
                    function = getattr(loaded, name)
                    function.restype = result
                    function.argtypes = arguments
                if loaded.mirvane_interface_version() != INTERFACE_VERSION:
                    raise ImportError(f"{LIBRARY} offers interface {loaded.mirvane_interface_version()}, "
                                      f"not {INTERFACE_VERSION}")
                _library = loaded
    return _library


class Handle:
    """What holds one of the library's handles: freed by the function named
    FREE at close(), at the end of a `with`, or when collected."""

    FREE = ""
    _handle = None

    def close(self):
        if self._handle:
            getattr(library(), self.FREE)(self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def __del__(self):
        if getattr(self, "_handle", None):
            self.close()
