/* The exports every test library of these kinds shares with no behaviour of
 * its own: the settings exchange and announcements. */
#define TEST_EXPORT __attribute__((visibility("default")))

#ifndef TEST_OWN_DESTROY
TEST_EXPORT void ADDON_Destroy(void) {}
#endif
TEST_EXPORT ADDON_STATUS ADDON_GetStatus(void)
{
  return ADDON_STATUS_OK;
}
TEST_EXPORT bool ADDON_HasSettings(void)
{
  return false;
}
TEST_EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting*** settings)
{
  (void)settings;
  return 0;
}
TEST_EXPORT void ADDON_FreeSettings(void) {}
TEST_EXPORT ADDON_STATUS ADDON_SetSetting(const char* id, const void* value)
{
  (void)id;
  (void)value;
  return ADDON_STATUS_OK;
}
TEST_EXPORT void ADDON_Announce(const char* flag, const char* sender, const char* message,
                                const void* data)
{
  (void)flag;
  (void)sender;
  (void)message;
  (void)data;
}
