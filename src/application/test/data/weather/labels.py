# The weather labels as the window on top reads them.
import json, os, sys, vrin

work = sys.argv[1]
names = ['Weather.Temperature', 'Weather.Conditions', 'Weather.Location',
         'Window(Weather).Property(Current.WindSpeed)', 'Control.GetLabel(10)',
         'Control.GetLabel(22)', 'Control.GetLabel(23)', 'Control.GetLabel(26)',
         'Control.GetLabel(28)', 'Control.GetLabel(24)', 'Control.GetLabel(32)',
         'Control.GetLabel(33)', 'Control.GetLabel(62)', 'Control.GetLabel(63)',
         'Window(Weather).Property(Day3.HighTemp)']
# Fetched first: labels read after it hold that fetch's values, while a
# fetch ending between the labels and this check would pass empty ones.
out = {'fetched': vrin.getCondVisibility('Weather.IsFetched')}
out.update({name: vrin.getInfoLabel(name) for name in names})
with open(os.path.join(work, 'labels.tmp'), 'w') as f:
    json.dump(out, f)
os.rename(os.path.join(work, 'labels.tmp'), os.path.join(work, 'labels'))
