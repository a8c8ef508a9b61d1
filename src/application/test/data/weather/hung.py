# A weather add-on that never ends.
import time

while True:
    time.sleep(1)
