"""The start of every check that reads pixdump's files with Pillow.

Exit code 77 where Pillow is missing: ctest counts the check as skipped
(SKIP_RETURN_CODE 77); on CI, where it must be installed, 1."""
import os
import sys


def require_pillow():
    """PIL.Image, or the end of the run where Pillow is not installed."""
    try:
        from PIL import Image
    except ImportError:
        print("Pillow (python3-pil) is not installed: the check is skipped")
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    return Image
