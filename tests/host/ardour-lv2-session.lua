-- Run by ardour-lv2-session.sh through ardour7-lua: a headless Ardour session on the dummy backend
-- with the LV2 instrument on a MIDI track; prints the range and default Ardour reads for each of
-- the instrument's parameters ("property" lines), after the engine has run for a moment.
local folder = assert (os.getenv ("BRELVANIX_SESSION_DIR"))
AudioEngine:set_backend ("None (Dummy)", "", "")
local session = assert (create_session (folder, "brelvanix", 48000))
local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true,
                                       ARDOUR.PluginInfo (), nil, nil, 1, "Brelvanix",
                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (session, "https://ostrevane.works/plugins/brelvanix", ARDOUR.PluginType.LV2, "")
if plugin:isnil () then
  print ("no plugin")
  close_session ()
  return
end
assert (track:add_processor_by_index (plugin, 0, nil, true))
ARDOUR.LuaAPI.usleep (300000)
print ("plugin " .. plugin:display_name ())

-- Ardour's Lua names the automation types up to PluginAutomation; its plug-in properties (LV2
-- parameters) are the next type. Property identifiers are Ardour's URIDs, small numbers.
local insert = plugin:to_plugininsert ():to_automatable ()
for id = 1, 2000 do
  local control = insert:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation + 1, 0, id), false)
  if not control:isnil () then
    print (string.format ("property %s %g %g %g", control:name (), control:lower (), control:upper (), control:normal ()))
  end
end
close_session ()
