# The started-server scripts' one wait: a probe asked until it gives something, never a fixed sleep.
import time

def until(probe, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        value = probe()
        if value: return value
        time.sleep(0.05)
    return probe()
